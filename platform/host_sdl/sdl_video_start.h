// SDL's video drivers, as the SDL host starts them: which driver to ask for
// (by the display variables set), the hints and names each is given first,
// and how its window surface is made. These are SDL's drivers, whatever
// display servers the build has (display_server.h).
#pragma once

// What a display server with a window of its own (own_window.h) makes of a
// driver the display variables name: not its own (SDL starts it), started,
// or failed with `refusal` the reason (null: the display does not answer).
enum class OwnVideoStart { NotOwn, Started, Failed };
using OwnVideoStarter = OwnVideoStart (*)(const char* driver, const char** refusal);

// Called by the host once, on the first HostHasVideo: starts video on a
// display a person can see, each driver in turn through `startOwn` where a
// server runs it, else through SDL. False, with the reason noted
// (host_failure.h), when there is none.
bool StartVideoOnADisplay(OwnVideoStarter startOwn);

// Called by the host before it first asks SDL for the window's surface: a
// surface made in software where the driver has one of its own, rather than
// one backed by a texture, which would only add a copy and, on a machine
// without a GPU, an emulated one.
void AskForASoftwareWindowSurface();
