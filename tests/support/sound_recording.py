"""SDL's disk-audio recording of what the Linux program sent to the device
(SDL_AUDIODRIVER=disk): 16-bit stereo at the kit's 44100 Hz, written at the
real pace. Tests wait for it to grow to the length they need, with a
deadline, rather than sleeping."""

import os
import time

SAMPLE_RATE = 44100
FRAME_BYTES = 4  # 16-bit stereo


def frames_recorded(path):
    """How many whole frames the recording holds so far (0 before it exists)."""
    try:
        return os.path.getsize(path) // FRAME_BYTES
    except FileNotFoundError:
        return 0


def wait_recorded(game, path, frames, timeout=20, poll=0.05):
    """Waits until the recording holds `frames` frames; the program must keep
    running meanwhile."""
    deadline = time.monotonic() + timeout
    while frames_recorded(path) < frames:
        if not game.alive():
            raise AssertionError(f"the program ended with {game.process.returncode} while recording: "
                                 f"{game.output()}")
        if time.monotonic() > deadline:
            raise AssertionError(f"the recording held {frames_recorded(path)} frames after {timeout} s, "
                                 f"not {frames}")
        time.sleep(poll)


def recorded_samples(path, first_frame=0):
    """The interleaved samples of the whole frames recorded so far, from
    `first_frame` on."""
    with open(path, "rb") as f:
        f.seek(first_frame * FRAME_BYTES)
        data = f.read()
    data = data[:len(data) // FRAME_BYTES * FRAME_BYTES]
    return memoryview(data).cast("h")


def left_channel(path, first_frame=0):
    return recorded_samples(path, first_frame)[::2]


def sounding_spans(samples, quiet_frames=SAMPLE_RATE // 50):
    """(first, last) frame of each stretch of sound, split at 20 ms of silence."""
    spans, start, last = [], None, None
    for i, value in enumerate(samples):
        if value != 0:
            if start is None or i - last > quiet_frames:
                if start is not None:
                    spans.append((start, last))
                start = i
            last = i
    if start is not None:
        spans.append((start, last))
    return spans
