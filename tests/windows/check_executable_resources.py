"""Reads the resource table back out of the built executable with wrestool
(icoutils): exactly the game's bitmaps, its landing sound and its manifest,
all in language 1033, each byte for byte the committed file; no icon,
version record or anything else beside them.

usage: check_executable_resources.py EXE GENERATED_ASSETS_DIR"""

import os
import re
import subprocess
import sys

LANGUAGE = "1033"
BITMAP_FILE_HEADER_BYTES = 14  # a bitmap resource is the file without it
GAME_RESOURCES = {
    # (type, name): (committed file, bytes of the file the resource leaves out)
    ("2", "BMP_BACK"): ("back.bmp", BITMAP_FILE_HEADER_BYTES),
    ("2", "BMP_BACK2"): ("back2.bmp", BITMAP_FILE_HEADER_BYTES),
    ("2", "BMP_BLACK"): ("black.bmp", BITMAP_FILE_HEADER_BYTES),
    ("2", "BMP_TALVEK"): ("talvek.bmp", BITMAP_FILE_HEADER_BYTES),
    ("WAVE", "1"): ("landing.wav", 0),
    ("24", "1"): ("app.manifest", 0),
}
LISTED = re.compile(r"--type='?([^' ]+)'? --name='?([^' ]+)'? --language=(\d+)")


def listed_resources(exe):
    listing = subprocess.run(["wrestool", "-l", exe], capture_output=True, text=True, check=True).stdout
    return [LISTED.match(line).groups() for line in listing.splitlines() if line]


def resource(exe, kind, name):
    return subprocess.run(["wrestool", "-x", "--raw", f"--type={kind}", f"--name={name}", exe],
                          capture_output=True, check=True).stdout


def main(exe, generated):
    failures = []
    listed = listed_resources(exe)
    found = {(kind, name) for kind, name, _ in listed}
    if found != set(GAME_RESOURCES):
        failures.append(f"resources {sorted(found)}, expected exactly {sorted(GAME_RESOURCES)}")
    for kind, name, language in listed:
        if language != LANGUAGE:
            failures.append(f"resource {kind}/{name} in language {language}, not {LANGUAGE}")
    for (kind, name), (file_name, left_out) in GAME_RESOURCES.items():
        with open(os.path.join(generated, file_name), "rb") as f:
            committed = f.read()[left_out:]
        if resource(exe, kind, name) != committed:
            failures.append(f"resource {kind}/{name} differs from {file_name}")
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print(f"{exe}: the game's {len(GAME_RESOURCES)} resources, byte for byte, and nothing else")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    main(*sys.argv[1:])
