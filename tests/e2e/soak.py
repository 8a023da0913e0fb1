"""Soak: the real program played with random keys at the real pace for a
while (the random holds and gaps between keys are the play, not waits for
the game). It must not crash, its resident size must stay flat after the
first seconds, and the landing sound must still play at the end (heard in
SDL's disk-audio recording of what the kit sent to the device).

usage: soak.py SPRITE_DEMO SECONDS      (600 for the full ten minutes)"""

import os
import random
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from player_on_screen import jump, wait_still  # noqa: E402
from screen import running_game  # noqa: E402
from sound_recording import frames_recorded, recorded_samples, wait_recorded  # noqa: E402

WARM_UP_SECONDS = 10
RSS_TOLERANCE_KB = 1024
KEYS = ["h", "l", "Left", "Right", "x"]
SAMPLE_RATE, CHANNELS = 44100, 2
LANDING_TONE_HZ = 880
SOUNDING_LEVEL = 256
SOUNDING_SHARE = 0.7  # of a window's samples, for it to be sounding throughout
LANDING_SOUND_FRAMES = SAMPLE_RATE * 123 // 1000
# Recorded after the player has come to rest, before the last jump, so that
# any earlier landing's sound is over; and recorded after the last landing,
# which holds its whole sound.
QUIET_FRAMES = SAMPLE_RATE // 2
LAST_LANDING_FRAMES = LANDING_SOUND_FRAMES + SAMPLE_RATE // 2
# Left for the end: the last jump and the waits around it.
END_SECONDS = 4


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS")


def tone_hz(samples):
    """The frequency of what sounds in the recording (left channel), by the
    swings from below -SOUNDING_LEVEL to above it and back, in the 10 ms
    windows that are sounding throughout, so that neither the silence between
    bursts nor a filter's faint ringing next to it counts."""
    left = samples[0::CHANNELS]
    window = SAMPLE_RATE // 100
    crossings = windows = 0
    for start in range(0, len(left) - window, window):
        part = left[start:start + window]
        if sum(1 for s in part if abs(s) > SOUNDING_LEVEL) < window * SOUNDING_SHARE:
            continue
        side = None
        for s in part:
            if abs(s) <= SOUNDING_LEVEL:
                continue
            crossings += side is not None and (s > 0) != side
            side = s > 0
        windows += 1
    return None if windows == 0 else crossings / 2 / (windows * window / SAMPLE_RATE)


def main(exe, seconds):
    with tempfile.TemporaryDirectory(prefix="sprite-demo-soak-") as workdir:
        recording = os.path.join(workdir, "device.raw")
        rng = random.Random(int(os.environ.get("SOAK_SEED", "1")))
        env = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": recording}
        with running_game(exe, workdir=workdir, extra_env=env) as game:
            game.focus()
            floor = wait_still(game, what="the player standing at the start")
            pid = game.process.pid
            started = time.monotonic()
            held = None
            samples_kb = []
            next_sample = started + WARM_UP_SECONDS
            play_until = started + seconds - END_SECONDS
            while time.monotonic() < play_until:
                assert game.alive(), f"the game ended with {game.process.returncode}: {game.stderr()}"
                if held:
                    game.key_up(held)
                    held = None
                if rng.random() < 0.8:
                    held = rng.choice(KEYS)
                    game.key_down(held)
                time.sleep(rng.uniform(0.05, 1.0))
                if time.monotonic() >= next_sample:
                    samples_kb.append(resident_kb(pid))
                    next_sample += 1
            if held:
                game.key_up(held)
            samples_kb.append(resident_kb(pid))
            # At rest on the floor, so no landing is still to come, and then long
            # enough that the last one's sound is over.
            wait_still(game, floor, what="the player at rest on the floor")
            wait_recorded(game, recording, frames_recorded(recording) + QUIET_FRAMES)
            mark = frames_recorded(recording)
            jump(game, floor)
            wait_recorded(game, recording, frames_recorded(recording) + LAST_LANDING_FRAMES)
            assert game.alive(), f"the game ended with {game.process.returncode}: {game.stderr()}"
            samples = recorded_samples(recording, mark)
            game.tap("Escape")
            code = game.wait_exit()
            assert code == 0, f"exit code {code}"

    growth = max(samples_kb) - min(samples_kb)
    print(f"{seconds} s of random play; resident {min(samples_kb)}-{max(samples_kb)} kB after "
          f"{WARM_UP_SECONDS} s ({len(samples_kb)} samples)")
    assert growth <= RSS_TOLERANCE_KB, f"resident size moved by {growth} kB"
    heard = tone_hz(samples)
    assert heard is not None, "the last landing made no sound"
    assert abs(heard - LANDING_TONE_HZ) < LANDING_TONE_HZ * 0.1, f"the last sound was {heard:.0f} Hz, not the landing"
    print(f"the last landing sounded at {heard:.0f} Hz; Escape gave exit code 0")


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]), float(sys.argv[2]))
