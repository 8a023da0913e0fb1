// The audio kit: sound effects from resources and one looping music stream.
// The game calls these six operations from its one thread; each takes the
// kit's one lock, which the worker (while it decodes a piece of music) and
// the device (while it mixes one buffer) also hold briefly, so a call may
// wait that long. Only play type 0 waits for playback itself.
#pragma once

#include <windows.h>

// Play types of KitPlaySound and KitPlayMusic.
enum KitPlayType {
    KitPlayWait = 0,  // play and return when the sound has ended (refused in a web page: see below)
    KitPlayOnce = 1,  // play once in the background, return at once
    KitPlayLoop = 3,  // loop in the background for ever, return at once
};

// Names the program's window. Must precede KitInit. The kit creates no window
// of its own and never touches this one's style, procedure, title, cursor,
// input state or messages. Returns 0.
int KitSetMainWindow(HWND window);

// Windowless mode (1): no drawing surfaces, no graphics device, no display
// change. Must precede KitInit. Returns 0.
int KitSetWindowless(int windowless);

// Starts sound output and the background worker, which wakes about every
// 17 ms for the rest of the process to keep the music stream fed. Returns 0,
// or -1 when the kit cannot start. Without a usable audio device it still
// returns 0, and every later sound call returns -1. When the device goes away
// later (its sound server ends or restarts, it is unplugged), the kit plays
// silently meanwhile (KitPlaySound returns -1, the music waits where it was)
// and opens the default device again, trying about every half second on a
// thread of its own, so that no call waits for the device.
int KitInit();

// Loads a sound from the executable's resources (name may be
// MAKEINTRESOURCE(id)) and decodes it whole into a ready-to-play buffer. The
// resource must be RIFF "WAVE" with "fmt " directly after the form tag and
// PCM (or float) data. buffers is how many copies may sound at once (the
// game uses 1).
// Returns a handle >= 0, or -1 when the resource is missing or undecodable,
// or there is no audio device.
int KitLoadSound(LPCSTR name, LPCSTR type, int buffers);

// Plays a loaded sound, from the next buffer the device takes. With one buffer
// a sound still sounding is cut off and restarted, so two copies never
// overlap; with more, the copy that has played longest is the one cut off.
// fromStart 1 plays from the first sample; 0 leaves a copy still sounding
// alone. Play type 0 returns once the sound has been mixed to its end.
// Returns 0, or -1 for an invalid handle, an unknown play type, no audio
// device or one gone away (nothing else happens). A play sounding when the
// device goes away ends there, and play type 0 then returns. In a web page
// play type 0 counts as unknown: the page's one thread, which mixes, cannot
// wait for itself.
int KitPlaySound(int sound, int playType, int fromStart);

// Plays a music file, resolved against the working directory now. Any earlier
// music is stopped and released first (an unknown play type is refused before
// that and stops nothing). The file is read whole (regular files only, at
// most KitMaxMusicFileBytes, refused if it keeps growing while it is read);
// its format is recognised from its content: MP3 (with or without ID3v2 tags, free format included) or RIFF
// WAVE (PCM of 8 to 32 bits or 32-bit float, plain or extensible). It streams
// through a buffer of about six seconds and KitPlayLoop repeats it for ever
// without a gap. Returns 0, or -1 when the file is missing, unreadable, too
// large or undecodable, or without an audio device; then nothing else
// happens. While the device is away it starts all the same, heard once the
// device is back. Blocks only on reading the file (play type 0: until the
// end, or until the device goes away).
int KitPlayMusic(const char* fileName, int playType);

// Music files larger than this are refused rather than read into memory.
constexpr long long KitMaxMusicFileBytes = 64ll * 1024 * 1024;
