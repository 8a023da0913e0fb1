"""Runs the real sprite-demo.exe under Wine with a variable-bit-rate bgm.mp3
whose halves differ (1.5 s at 1 kHz, then 1.5 s at 2 kHz) and checks that
both halves are heard: Wine's audio goes to a WAVE file through ALSA's file
plugin, and each tone's share of the two tones' energy in it must be at
least a quarter (half each when the track plays whole; a player that stops
inside the first half leaves the second tone near nothing).

usage: music_under_wine.py EXE PREFIX_DIR"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from wine_game import DEADLINE_SECONDS, POLL_SECONDS, escape_exits_zero
from screen import running_under_wine  # noqa: E402  (on the path wine_game set)

HALF_SECONDS = 1.5
# Two and a half passes of the track: both halves of every pass but the last.
HEARD_SECONDS = 8
WAVE_HEADER_BYTES = 44
BYTE_RATE_AT = 28
MIN_SHARE_PERCENT = 25


def make_track(work, music):
    """The track, encoded as most music is: lame's default variable bit rate."""
    halves = []
    for name, hz in (("low", 1000), ("high", 2000)):
        half = os.path.join(work, f"{name}.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", half, "synth", str(HALF_SECONDS), "sine",
                        str(hz), "gain", "-6"], check=True)
        halves.append(half)
    track = os.path.join(work, "track.wav")
    subprocess.run(["sox", *halves, track], check=True)
    subprocess.run(["lame", "--quiet", "-V", "2", track, music], check=True)


def band_rms(capture, band):
    """The RMS amplitude of the capture within a band of frequencies. The
    file plugin leaves the header's lengths at zero: read to the end."""
    stat = subprocess.run(["sox", "--ignore-length", capture, "-n", "sinc", band, "stat"], capture_output=True,
                          text=True).stderr
    found = re.search(r"^RMS +amplitude: +(\S+)", stat, re.M)
    assert found, f"sox could not measure the capture: {stat}"
    return float(found.group(1))


def wait_for_sound(game, capture):
    """Waits until HEARD_SECONDS of sound are in the capture."""
    deadline = time.monotonic() + DEADLINE_SECONDS
    need = None
    while True:
        assert game.alive(), f"the game ended before {HEARD_SECONDS}s of sound were played"
        size = os.path.getsize(capture) if os.path.exists(capture) else 0
        if need is None and size >= WAVE_HEADER_BYTES:
            with open(capture, "rb") as f:
                f.seek(BYTE_RATE_AT)
                byte_rate = struct.unpack("<I", f.read(4))[0]
            need = WAVE_HEADER_BYTES + byte_rate * HEARD_SECONDS
        if need is not None and size >= need:
            return
        assert time.monotonic() < deadline, f"no {HEARD_SECONDS}s of sound within {DEADLINE_SECONDS}s"
        time.sleep(POLL_SECONDS)


def main(exe, prefix):
    work = tempfile.mkdtemp(prefix="sprite-demo-wine-")
    run_dir, home = os.path.join(work, "run"), os.path.join(work, "home")
    os.mkdir(run_dir)
    os.mkdir(home)
    make_track(work, os.path.join(run_dir, "bgm.mp3"))
    # Wine's default ALSA device writes what it plays to a file.
    capture = os.path.join(work, "capture.wav")
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write(f'pcm.!default {{ type file slave.pcm "null" file "{capture}" format "wav" }}\n'
                "ctl.!default { type hw card 0 }\n")
    with running_under_wine(exe, prefix, workdir=run_dir, extra_env={"HOME": home}) as game:
        wait_for_sound(game, capture)
        escape_exits_zero(game)

    low, high = band_rms(capture, "800-1200"), band_rms(capture, "1800-2200")
    total = low * low + high * high
    low_share = int(100 * low * low / total + 0.5) if total else 0
    high_share = int(100 * high * high / total + 0.5) if total else 0
    print(f"heard: 1 kHz {low_share}%, 2 kHz {high_share}% of the two tones' energy (RMS {low} and {high})")
    assert low_share >= MIN_SHARE_PERCENT, "the first half (1 kHz) is not heard"
    assert high_share >= MIN_SHARE_PERCENT, "the second half (2 kHz) is not heard"
    print("both halves heard, exit code 0 after Escape")
    shutil.rmtree(work)


if __name__ == "__main__":
    main(*sys.argv[1:])
