"""Runs the real sprite-demo.exe under Wine with a bgm.mp3 and checks what is
heard: Wine's audio goes to a WAVE file through ALSA's file plugin.

TRACK "halves" (the default): a variable-bit-rate track whose halves differ
(1.5 s at 1 kHz, then 1.5 s at 2 kHz); each tone's share of the two tones'
energy must be at least a quarter (half each when the track plays whole; a
player that stops inside the first half leaves the second tone near nothing).

TRACK "mono-stereo-mono": make_joined_mp3.sh's file of a mono, a stereo and a
mono part; the stereo part's tones must be heard, each on its own channel.

usage: music_under_wine.py EXE PREFIX_DIR [TRACK]"""

import os
import re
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
JOINED_TONES = {1: 660, 2: 990}    # the stereo part's tone on each channel (sox's remix numbers)
MIXED_TONES = (440, 550, 660, 990)  # the mono parts' tones and the stereo part's
MAX_CROSSTALK_PERCENT = 5
BAND_HALF_WIDTH_HZ = 40
SINC_TAPS = "16384"  # a band edge sharp enough for tones 110 Hz apart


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


def make_joined_track(work, music):
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "make_joined_mp3.sh")
    subprocess.run(["sh", script, music, os.path.join(work, "joined.pcm"), os.path.join(work, "joined.parts"), "44100"],
                   check=True)


def band_rms(capture, band, channel=None):
    """The RMS amplitude of the capture (or one channel of it) within a band
    of frequencies. The file plugin leaves the header's lengths at zero: read
    to the end."""
    remix = ["remix", str(channel)] if channel else []
    stat = subprocess.run(["sox", "--ignore-length", capture, "-n", *remix, "sinc", "-n", SINC_TAPS, band, "stat"],
                          capture_output=True, text=True).stderr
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


def shares_percent(capture, tones, channel=None):
    """Each tone's share of the tones' energy, in percent."""
    energy = {hz: band_rms(capture, f"{hz - BAND_HALF_WIDTH_HZ}-{hz + BAND_HALF_WIDTH_HZ}", channel) ** 2
              for hz in tones}
    total = sum(energy.values())
    return {hz: int(100 * e / total + 0.5) if total else 0 for hz, e in energy.items()}


def check_halves(capture):
    shares = shares_percent(capture, (1000, 2000))
    print(f"heard: 1 kHz {shares[1000]}%, 2 kHz {shares[2000]}% of the two tones' energy")
    assert shares[1000] >= MIN_SHARE_PERCENT, "the first half (1 kHz) is not heard"
    assert shares[2000] >= MIN_SHARE_PERCENT, "the second half (2 kHz) is not heard"
    print("both halves heard, exit code 0 after Escape")


def check_joined(capture):
    for channel, tone in JOINED_TONES.items():
        other = JOINED_TONES[3 - channel]
        shares = shares_percent(capture, MIXED_TONES, channel)
        print(f"channel {channel}: {shares} percent of the tones' energy")
        assert shares[tone] >= MIN_SHARE_PERCENT, f"the stereo part's {tone} Hz is not heard on channel {channel}"
        assert shares[other] <= MAX_CROSSTALK_PERCENT, f"the other channel's {other} Hz is on channel {channel}"
    print("the stereo part of a mono/stereo/mono track heard, each tone on its channel; exit code 0 after Escape")


TRACKS = {"halves": (make_track, check_halves), "mono-stereo-mono": (make_joined_track, check_joined)}


def main(exe, prefix, track="halves"):
    make, check = TRACKS[track]
    with tempfile.TemporaryDirectory(prefix="sprite-demo-wine-") as work:
        run_dir, home = os.path.join(work, "run"), os.path.join(work, "home")
        os.mkdir(run_dir)
        os.mkdir(home)
        make(work, os.path.join(run_dir, "bgm.mp3"))
        # Wine's default ALSA device writes what it plays to a file.
        capture = os.path.join(work, "capture.wav")
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write(f'pcm.!default {{ type file slave.pcm "null" file "{capture}" format "wav" }}\n'
                    "ctl.!default { type hw card 0 }\n")
        with running_under_wine(exe, prefix, workdir=run_dir, extra_env={"HOME": home}) as game:
            wait_for_sound(game, capture)
            escape_exits_zero(game)
        check(capture)


if __name__ == "__main__":
    main(*sys.argv[1:])
