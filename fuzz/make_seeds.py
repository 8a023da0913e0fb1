#!/usr/bin/env python3
"""Makes the fuzzers' seed corpora, one directory each (wave, dib, music)
under OUT_DIR: small valid inputs of every shape each decoder accepts, so
fuzzing starts from the paths that matter. The MP3 seeds are tones encoded
with sox and lame. fuzz/run.sh makes them afresh for every run.

Inputs that once found a fault are not made here: they are kept by hand in
fuzz/seeds/ (music/mp3_pass_from_stale_buffers decoded its first pass from
libmpg123's buffers as they came; now every pass opens with a silent frame),
and fuzz/run.sh starts from them too.

usage: make_seeds.py OUT_DIR"""

import os
import struct
import subprocess
import sys
import tempfile


# WAVE_FORMAT_EXTENSIBLE's sub-format GUID after its two-byte format tag.
GUID_TAIL = bytes((0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71))


def wave(channels, bits, rate, frames, extra_chunk=b"", tag=1, extensible=False):
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 0xFFFE if extensible else tag, channels, rate, rate * block, block, bits)
    if extensible:
        fmt += struct.pack("<HHIH", 22, bits, 3, tag) + GUID_TAIL
    values = range(frames * channels)
    if tag == 3:
        body = b"".join(struct.pack("<f", ((i * 997) % 2000 - 1000) / 1000.0) for i in values)
    elif bits == 8:
        body = bytes((128 + (i * 37) % 100) & 0xFF for i in values)
    else:
        body = b"".join(((i * 997) % 20000 - 10000).to_bytes(bits // 8, "little", signed=True) for i in values)
    chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt + extra_chunk + b"data" + struct.pack("<I", len(body)) + body
    return b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks


def dib(width, height, bits, top_down=False):
    colors = {1: 2, 4: 16, 8: 256, 24: 0}[bits]
    table = b"".join(struct.pack("<BBBB", (i * 50) & 0xFF, (i * 80) & 0xFF, (i * 110) & 0xFF, 0) for i in range(colors))
    row_bytes = ((width * bits + 31) // 32) * 4
    rows = b""
    for y in range(height):
        row = bytearray(row_bytes)
        for x in range(width):
            value = (x + y) % (colors or 256)
            if bits == 24:
                row[3 * x:3 * x + 3] = bytes((x * 9 & 0xFF, y * 13 & 0xFF, 0x40))
            elif bits == 8:
                row[x] = value
            elif bits == 4:
                row[x // 2] |= (value & 0xF) << (4 if x % 2 == 0 else 0)
            else:
                row[x // 8] |= (value & 1) << (7 - x % 8)
        rows += bytes(row)
    header = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits, 0,
                         len(rows), 0, 0, colors, 0)
    return header + table + rows


def id3v2(payload_bytes):
    size = payload_bytes
    synchsafe = bytes(((size >> shift) & 0x7F) for shift in (21, 14, 7, 0))
    return b"ID3" + bytes((3, 0, 0)) + synchsafe + bytes(payload_bytes)


def mp3_tone(rate, channels, seconds, *options):
    # Without sox's dither, so that every run starts from the same bytes and a
    # finding can be replayed.
    with tempfile.TemporaryDirectory() as tmp:
        wav, mp3 = os.path.join(tmp, "tone.wav"), os.path.join(tmp, "tone.mp3")
        subprocess.run(["sox", "-D", "-n", "-r", str(rate), "-c", str(channels), "-b", "16", wav,
                        "synth", str(seconds), "sine", "440", "vol", "0.5"], check=True)
        subprocess.run(["lame", "--quiet", *(options or ("-b", "32")), wav, mp3], check=True)
        with open(mp3, "rb") as f:
            return f.read()


def main(seeds):
    def write(corpus, name, data):
        os.makedirs(os.path.join(seeds, corpus), exist_ok=True)
        with open(os.path.join(seeds, corpus, name), "wb") as f:
            f.write(data)

    write("wave", "mono8", wave(1, 8, 8000, 16))
    write("wave", "stereo16", wave(2, 16, 22050, 12))
    write("wave", "list_chunk_before_data", wave(1, 16, 44100, 8, b"LIST" + struct.pack("<I", 4) + b"INFO"))
    write("wave", "float32", wave(2, 32, 48000, 8, tag=3))
    write("wave", "extensible24", wave(2, 24, 96000, 8, extensible=True))
    for bits in (1, 4, 8, 24):
        write("dib", f"bottom_up_{bits}bpp", dib(5, 3, bits))
    write("dib", "top_down_8bpp", dib(3, 4, 8, top_down=True))
    tone = mp3_tone(8000, 1, 0.1)
    write("music", "mp3_mono", tone)
    write("music", "mp3_stereo", mp3_tone(22050, 2, 0.1))
    write("music", "mp3_id3", id3v2(20) + tone)
    write("music", "mp3_free_format", mp3_tone(8000, 1, 0.1, "--freeformat", "-b", "24"))
    write("music", "wave_stereo16", wave(2, 16, 22050, 12))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_seeds.py OUT_DIR")
    main(sys.argv[1])
