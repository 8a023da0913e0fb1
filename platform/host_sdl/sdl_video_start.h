// SDL's video drivers, as the SDL host starts them: which driver to ask for
// (by the display variables set), the hints and names each is given first,
// and how its window surface is made. These are SDL's drivers, whatever
// display servers the build has (display_server.h).
#pragma once

// Called by the host once, on the first HostHasVideo: starts SDL's video on
// a display a person can see. False, with the reason noted (host_failure.h),
// when there is none.
bool StartVideoOnADisplay();

// Called by the host before it first asks SDL for the window's surface: a
// surface made in software where the driver has one of its own, rather than
// one backed by a texture, which would only add a copy and, on a machine
// without a GPU, an emulated one.
void AskForASoftwareWindowSurface();
