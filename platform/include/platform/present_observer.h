// A seam for tools that watch the real program: the SDL host calls
// HostFramePresented after every present, once the frame is on its way to
// the screen. Linked as a variant: the game's machine (platform_machine_sdl)
// has the one that does nothing; a measuring tool links
// platform_machine_sdl_timed (or platform_machine_sdl_surface_timed) and
// defines its own.
#pragma once

// Called by HostPresent on the game's one thread.
void HostFramePresented();
