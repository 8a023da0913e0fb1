"""Makes the Windows executable's icon from the art the Debian package's icon
is cut from: the standing player's cell of the sprite sheet (the 64 x 64
cell at column 64, row 0), its key colour made transparent, scaled to each
size by whole texels' nearest neighbour so the pixel art stays sharp.
16, 32 and 48 pixels are stored as 32-bit bitmaps, 256 as PNG, the way
Windows reads icons from Vista on.

usage: make_icon.py SPRITE_SHEET.bmp OUT.ico"""

import struct
import sys
import zlib

CELL_X, CELL_Y, CELL = 64, 0, 64
KEY = (160, 255, 240)
SIZES = (16, 32, 48, 256)
PNG_FROM = 256


def read_cell(path):
    """The cell as rows of (r, g, b, a), top row first."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise SystemExit(f"{path}: not a bitmap")
    pixels_at = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    if bits != 24 or height <= 0:
        raise SystemExit(f"{path}: expected a bottom-up 24-bit bitmap")
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(CELL_Y, CELL_Y + CELL):
        start = pixels_at + (height - 1 - y) * stride
        row = []
        for x in range(CELL_X, CELL_X + CELL):
            b, g, r = data[start + 3 * x:start + 3 * x + 3]
            row.append((0, 0, 0, 0) if (r, g, b) == KEY else (r, g, b, 255))
        rows.append(row)
    return rows


def scaled(cell, size):
    return [[cell[y * CELL // size][x * CELL // size] for x in range(size)] for y in range(size)]


def png(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(c for texel in row for c in texel) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def icon_bitmap(rows):
    """A 32-bit BGRA bitmap, bottom-up, its height doubled for the AND mask
    that follows (all zero: the alpha channel decides)."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    return header + colour + bytes(mask_stride * size)


def main(sheet, out):
    cell = read_cell(sheet)
    images = [png(scaled(cell, s)) if s >= PNG_FROM else icon_bitmap(scaled(cell, s)) for s in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(SIZES))
    offset = len(directory) + 16 * len(SIZES)
    for size, image in zip(SIZES, images):
        side = size % 256  # 0 stands for 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(out, "wb") as f:
        f.write(directory + b"".join(images))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    main(*sys.argv[1:])
