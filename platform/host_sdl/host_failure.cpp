// The SDL host's last failure reason; see host_failure.h.
#include "host_failure.h"

#include <SDL.h>

#include <cstdio>

#include "platform/host.h"

namespace {

// Written by the host's failing calls, read by HostFailureReason; the game's
// one thread alone.
char g_failureReason[512] = "";

}  // namespace

bool NoteHostFailure(bool sdlKnows, const char* format, const char* value) {
    const int length = std::snprintf(g_failureReason, sizeof g_failureReason, format, value);
    if (sdlKnows && length >= 0 && static_cast<size_t>(length) < sizeof g_failureReason)
        std::snprintf(g_failureReason + length, sizeof g_failureReason - length, " (SDL: %s)", SDL_GetError());
    for (char& c : g_failureReason) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return false;
}

bool NoteHostFailure(const char* what) { return NoteHostFailure(true, "%s", what); }

const char* HostFailureReason() { return g_failureReason; }
