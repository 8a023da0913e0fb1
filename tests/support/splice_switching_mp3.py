"""Splices a mono and a stereo encoding of one sound into one MPEG-1 layer III
stream whose frames switch between mono and stereo, as one encoder that
switches would leave it: the bit reservoir carried across every switch. Both
encodings must be of the same sound and length, constant bit rate and
untagged (lame -t), so that frame n of each holds the same moment. Frame n of
the stream is frame n of the run's encoding; every frame's main data is laid
out again as early as the reservoir allows, in frames of a higher bit rate
(so that everything fits), and the main data of the first frame after each
switch begins in the frames before it, of the other channel count.

usage: splice_switching_mp3.py MONO.mp3 STEREO.mp3 OUT.mp3 OUT.parts RUN...
  RUN: mono:FRAMES or stereo:FRAMES, in order; the runs must cover every frame.
  OUT.parts gets each run's decoded frames (1152 a frame) and shape, a line each."""

import sys

SAMPLES_PER_FRAME = 1152
BITRATES_KBPS = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]
RATES = [44100, 48000, 32000]
OUT_BITRATE_INDEX = 10       # 160 kbit/s
MAX_MAIN_DATA_BEGIN = 511    # 9 bits
HEADER_BYTES = 4
GRANULE_CHANNEL_BITS = 59    # one granule of one channel's side information


class Bits:
    """Big-endian bit reader over bytes."""

    def __init__(self, data):
        self.data, self.at = data, 0

    def read(self, count):
        value = 0
        for _ in range(count):
            value = (value << 1) | ((self.data[self.at // 8] >> (7 - self.at % 8)) & 1)
            self.at += 1
        return value


def side_info_bytes(channels):
    return 17 if channels == 1 else 32


def parse_frames(mp3):
    """Each frame as (header, side information, its main data bytes)."""
    frames, at, area = [], 0, bytearray()  # area: every frame's main-data bytes, end to end
    raw = []
    while at + HEADER_BYTES <= len(mp3):
        header = mp3[at:at + HEADER_BYTES]
        if header[0] != 0xFF or (header[1] & 0xFE) != 0xFA:
            raise SystemExit(f"not an MPEG-1 layer III frame without CRC at byte {at}")
        bitrate = BITRATES_KBPS[header[2] >> 4] * 1000
        rate = RATES[(header[2] >> 2) & 3]
        size = 144 * bitrate // rate + ((header[2] >> 1) & 1)
        channels = 1 if header[3] >> 6 == 3 else 2
        side = mp3[at + HEADER_BYTES:at + HEADER_BYTES + side_info_bytes(channels)]
        bits = Bits(side)
        main_data_begin = bits.read(9)
        bits.read(5 if channels == 1 else 3)  # private bits
        bits.read(4 * channels)               # scale factor selection
        main_bits = 0
        for _ in range(2 * channels):
            main_bits += bits.read(12)
            bits.read(GRANULE_CHANNEL_BITS - 12)
        start = len(area) - main_data_begin
        if start < 0:
            raise SystemExit(f"frame {len(raw)} reaches before the stream")
        area += mp3[at + HEADER_BYTES + len(side):at + size]
        raw.append((header, side, start, (main_bits + 7) // 8, channels))
        at += size
    for header, side, start, length, channels in raw:
        if start + length > len(area):
            raise SystemExit("a frame's main data runs past the stream")
        frames.append((header, side, bytes(area[start:start + length]), channels))
    return frames


def with_main_data_begin(side, value):
    out = bytearray(side)
    out[0] = value >> 1
    out[1] = (out[1] & 0x7F) | ((value & 1) << 7)
    return bytes(out)


def splice(mono, stereo, runs):
    """The frames of the runs, their main data laid out again; returns the
    stream and the main_data_begin of each run's first frame."""
    shapes = []
    for shape, count in runs:
        shapes += [shape] * count
    if len(shapes) != len(mono) or len(mono) != len(stereo):
        raise SystemExit(f"the runs cover {len(shapes)} frames; the encodings have {len(mono)} and {len(stereo)}")
    laid = bytearray()  # every output frame's main-data area, end to end
    frames = []         # (header, side information, where its area starts in `laid`)
    used = 0            # where the last frame's main data ended in `laid`
    begins = []
    for n, shape in enumerate(shapes):
        header, side, data, _ = (mono if shape == "mono" else stereo)[n]
        header = bytes([header[0], header[1], (OUT_BITRATE_INDEX << 4) | (header[2] & 0x0D), header[3]])
        rate = RATES[(header[2] >> 2) & 3]
        area = 144 * BITRATES_KBPS[OUT_BITRATE_INDEX] * 1000 // rate - HEADER_BYTES - len(side)
        start = max(used, len(laid) - MAX_MAIN_DATA_BEGIN)
        main_data_begin = len(laid) - start
        if start + len(data) > len(laid) + area:
            raise SystemExit(f"frame {n}: {len(data)} bytes of main data do not fit")
        if n == 0 or shapes[n - 1] != shape:
            begins.append(main_data_begin)
        frames.append((header, with_main_data_begin(side, main_data_begin), len(laid)))
        laid += bytes(area)
        laid[start:start + len(data)] = data
        used = start + len(data)
    stream = bytearray()
    for i, (header, side, area_start) in enumerate(frames):
        area_end = frames[i + 1][2] if i + 1 < len(frames) else len(laid)
        stream += header + side + laid[area_start:area_end]
    return bytes(stream), begins


def main(mono_path, stereo_path, out_path, parts_path, *run_args):
    runs = []
    for arg in run_args:
        shape, count = arg.split(":")
        if shape not in ("mono", "stereo"):
            raise SystemExit(f"RUN must be mono:FRAMES or stereo:FRAMES, not {arg!r}")
        runs.append((shape, int(count)))
    with open(mono_path, "rb") as f:
        mono = parse_frames(f.read())
    with open(stereo_path, "rb") as f:
        stereo = parse_frames(f.read())
    if any(channels != 1 for *_, channels in mono) or any(channels != 2 for *_, channels in stereo):
        raise SystemExit("the mono encoding must be all mono and the stereo one all stereo")
    stream, begins = splice(mono, stereo, runs)
    # The point of the file: every switch reaches back across it.
    if any(begin == 0 for begin in begins[1:]):
        raise SystemExit(f"a switch whose first frame does not reach back: main_data_begin {begins}")
    with open(out_path, "wb") as f:
        f.write(stream)
    with open(parts_path, "w") as f:
        for shape, count in runs:
            f.write(f"{count * SAMPLES_PER_FRAME} {shape}\n")


if __name__ == "__main__":
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
