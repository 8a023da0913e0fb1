// Why the SDL host last failed the game, in a player's words (the reason
// HostFailureReason gives): noted by the host and its video start as they
// fail.
#pragma once

// Keeps what failed (`format` with `value` in place of its %s), followed by
// SDL's own error unless `sdlKnows` is false, on one line. Returns false,
// for the caller to return.
bool NoteHostFailure(bool sdlKnows, const char* format, const char* value = "");

// The same with SDL's error after `what`.
bool NoteHostFailure(const char* what);
