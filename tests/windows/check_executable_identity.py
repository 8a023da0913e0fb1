"""Reads the icon, the version information and the game's own resources back
out of the built executable with wrestool (icoutils): the icon holds 16, 32,
48 and 256 pixel images; the version resource carries VERSION in its fixed
part and its strings; the bitmaps, the landing sound and the manifest the
game loads are byte for byte the committed files.

usage: check_executable_identity.py EXE VERSION GENERATED_ASSETS_DIR"""

import os
import re
import struct
import subprocess
import sys
import tempfile

ICON_SIZES = {16, 32, 48, 256}
FIXED_INFO_SIGNATURE = struct.pack("<I", 0xFEEF04BD)
BITMAP_FILE_HEADER_BYTES = 14  # a bitmap resource is the file without it
GAME_RESOURCES = [
    # (type, name, committed file, bytes of the file the resource leaves out)
    ("2", "BMP_BACK", "back.bmp", BITMAP_FILE_HEADER_BYTES),
    ("2", "BMP_BACK2", "back2.bmp", BITMAP_FILE_HEADER_BYTES),
    ("2", "BMP_BLACK", "black.bmp", BITMAP_FILE_HEADER_BYTES),
    ("2", "BMP_TALVEK", "talvek.bmp", BITMAP_FILE_HEADER_BYTES),
    ("WAVE", "1", "landing.wav", 0),
    ("24", "1", "app.manifest", 0),
]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def resource(exe, kind, name):
    result = subprocess.run(["wrestool", "-x", "--raw", f"--type={kind}", f"--name={name}", exe],
                            capture_output=True, check=True)
    return result.stdout


def check_icon(exe, work):
    ico = os.path.join(work, "icon.ico")
    with open(ico, "wb") as f:
        f.write(subprocess.run(["wrestool", "-x", "--type=14", exe], capture_output=True, check=True).stdout)
    listing = subprocess.run(["icotool", "-l", ico], capture_output=True, text=True).stdout
    sizes = {int(w) for w, h in re.findall(r"--width=(\d+) --height=(\d+)", listing) if w == h}
    check(sizes == ICON_SIZES, f"icon sizes {sorted(sizes)}, expected {sorted(ICON_SIZES)}: {listing!r}")
    check("--bit-depth=32" in listing, f"icon images are not 32-bit: {listing!r}")


def string_value(block, key):
    """The value of a version string: the UTF-16 key, its terminator, padding
    to 32 bits, then the value up to its terminator."""
    needle = (key + "\0").encode("utf-16le")
    at = block.find(needle)
    if at < 0:
        return None
    at += len(needle)
    at += (4 - at % 4) % 4
    end = at
    while end + 1 < len(block) and block[end:end + 2] != b"\0\0":
        end += 2
    return block[at:end].decode("utf-16le")


def check_version(exe, version):
    block = resource(exe, "16", "1")
    numbers = [int(n) for n in version.split(".")] + [0]
    at = block.find(FIXED_INFO_SIGNATURE)
    check(at >= 0, "no fixed version information")
    if at >= 0:
        file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", block, at + 8)
        want_ms, want_ls = numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3]
        check((file_ms, file_ls) == (want_ms, want_ls), f"file version {file_ms:#x}.{file_ls:#x}")
        check((product_ms, product_ls) == (want_ms, want_ls), f"product version {product_ms:#x}.{product_ls:#x}")
    for key in ("FileVersion", "ProductVersion"):
        value = string_value(block, key)
        check(value == version, f"{key} is {value!r}, expected {version!r}")
    check(string_value(block, "OriginalFilename") == "sprite-demo.exe", "OriginalFilename")


def check_game_resources(exe, generated):
    for kind, name, file_name, left_out in GAME_RESOURCES:
        with open(os.path.join(generated, file_name), "rb") as f:
            committed = f.read()[left_out:]
        check(resource(exe, kind, name) == committed, f"resource {kind}/{name} differs from {file_name}")


def main(exe, version, generated):
    with tempfile.TemporaryDirectory(prefix="sprite-demo-identity-") as work:
        check_icon(exe, work)
    check_version(exe, version)
    check_game_resources(exe, generated)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print(f"{exe}: icon {sorted(ICON_SIZES)}, version {version}, game resources unchanged")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    main(*sys.argv[1:])
