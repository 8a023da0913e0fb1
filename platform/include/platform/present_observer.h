// A seam for tools that watch the real program: the SDL host calls
// HostFramePresented after every present, once the frame is on its way to
// the screen. Linked as a variant: the game links the one that does nothing
// (platform_host_sdl), a measuring tool links platform_host_sdl_core and
// defines its own.
#pragma once

// Called by HostPresent on the game's one thread.
void HostFramePresented();
