// MP3 decoding for the music stream, one implementation per platform:
// libmpg123 on Linux and in the web page (built for it from Debian's source),
// the system's MP3 codec on Windows. Called by the music
// stream under the kit's lock, from KitPlayMusic and from the worker.
//
// Both take their frames from the MPEG reader's walk (mpeg::NextFrame), so
// they play the same frames of any file: every frame of the first frame's
// version, layer, rate and bit-rate mode, mono and stereo alike (mono heard
// on both channels when any frame is stereo), with junk between frames
// stepped over and a lone header claiming the other channel count repaired.
// A LAME tag's encoder delay is always trimmed; its padding only when its
// frame count is the frames the walk finds. Every pass starts afresh and
// gives the first one's samples. Where they may still differ, by at most one
// frame per damaged place: a frame the codec refuses or cannot decode; and
// the first frame after a switch between mono and stereo, which the system
// codec, opened per channel count, decodes with the bit reservoir of the
// frames before it but without their filter history. Where
// they cannot agree: the system codec decodes layer III only, so a layer I or
// II file is music on Linux and silence on Windows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {

struct Mp3Decoder;

// Starts decoding an MP3 held whole in memory (the caller keeps the bytes
// alive until Mp3Close). Returns null when no MPEG audio frame can be found.
// Stores the stream's rate and channel count (1 or 2).
Mp3Decoder* Mp3Open(const uint8_t* data, size_t size, int* sampleRate, int* channels);

// Decodes up to `frames` interleaved 16-bit frames; returns how many were
// written, 0 at the end of the data or when nothing more decodes. A decoder
// that bounds the work of one call may also return fewer, even 0, before the
// end, after data that gave no audio; Mp3Ended tells the two apart.
size_t Mp3Read(Mp3Decoder* decoder, int16_t* samples, size_t frames);

// True once Mp3Read has nothing more to give in this pass. Called by the
// music stream after a read that returned fewer frames than asked.
bool Mp3Ended(const Mp3Decoder* decoder);

// Goes back to the first frame, for looping: the pass after it gives the same
// samples as the first.
bool Mp3Rewind(Mp3Decoder* decoder);

void Mp3Close(Mp3Decoder* decoder);

}  // namespace kit
