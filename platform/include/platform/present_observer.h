// A seam for tools and tests that watch the real program: the SDL host and
// the web host call HostFramePresented after every present, once the frame
// is on its way to the screen. Linked as a variant: the game's machines
// (platform_machine_sdl, platform_machine_web) have the one that does
// nothing (platform/present_observer/); a measuring tool links
// platform_machine_sdl_timed (or platform_machine_sdl_surface_timed) and
// defines its own, and the web tests' machine announces each present to the
// page (tests/web/present_announced.cpp).
#pragma once

// Called by HostPresent on the game's one thread.
void HostFramePresented();
