"""Our D3DX against the DirectX runtime's under Wine, picture by picture:
runs the frame capture (frame_capture.cpp) built on each, which drive the
unchanged game through the same scripted walk, run, jump and landing, and
compares every frame. 0 pixels may differ, except in the top and bottom
mask strips right of their first 64 columns, where Wine's D3DX reads the
1-bit mask bitmap as white; there ours must show black, as the Linux build
does.

usage: compare_frames_under_wine.py OWN_EXE REFERENCE_EXE PREFIX_DIR"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screen import running_under_wine  # noqa: E402

WIDTH, HEIGHT, TEXEL = 640, 480, 4
FRAME_BYTES = WIDTH * HEIGHT * TEXEL
ROW_BYTES = WIDTH * TEXEL
# Where Wine's D3DX misreads the mask: rows of the top and bottom strips,
# right of the bitmap's first 64 columns.
MASK_ROWS = set(range(0, 16)) | set(range(464, 480))
MISREAD_FROM_X = 64
DEADLINE_SECONDS = 240
# Frames of the script in which the player moves (walk, run, jump, fall).
MOVING_FRAMES = 90


def capture(exe, prefix, work, name):
    run_dir = os.path.join(work, name)
    os.mkdir(run_dir)
    with running_under_wine(exe, prefix, workdir=run_dir) as program:
        code = program.wait_exit(timeout=DEADLINE_SECONDS)
        assert code == 0, f"{name}: frame capture exited with {code}: {program.failure_report()}"
    with open(os.path.join(run_dir, "frames.raw"), "rb") as f:
        data = f.read()
    assert data and len(data) % FRAME_BYTES == 0, f"{name}: {len(data)} bytes is not a whole number of frames"
    return data


def black(row_bytes):
    """True when every texel's colour is 0 (the X8 byte is not looked at)."""
    return all(row_bytes[i] == 0 and row_bytes[i + 1] == 0 and row_bytes[i + 2] == 0
               for i in range(0, len(row_bytes), TEXEL))


def differing_pixels(a, b):
    return sum(1 for i in range(0, len(a), TEXEL) if a[i:i + 3] != b[i:i + 3])


def compare(own, reference):
    frames = len(own) // FRAME_BYTES
    assert len(reference) == len(own), f"{len(reference) // FRAME_BYTES} reference frames, {frames} of ours"
    worst = []
    for frame in range(frames):
        base = frame * FRAME_BYTES
        differing = 0
        for y in range(HEIGHT):
            start = base + y * ROW_BYTES
            ours, theirs = own[start:start + ROW_BYTES], reference[start:start + ROW_BYTES]
            if y in MASK_ROWS:
                split = MISREAD_FROM_X * TEXEL
                assert black(ours), f"frame {frame + 1}: our mask strip row {y} is not black"
                differing += differing_pixels(ours[:split], theirs[:split])
            elif ours != theirs:
                differing += differing_pixels(ours, theirs)
        if differing:
            worst.append((frame + 1, differing))
    assert not worst, f"frames differing (frame, pixels): {worst[:20]}"
    # The script really moved the player: walking, running and the jump
    # change the picture from frame to frame.
    changes = sum(1 for f in range(1, frames) if own[(f - 1) * FRAME_BYTES:f * FRAME_BYTES] !=
                  own[f * FRAME_BYTES:(f + 1) * FRAME_BYTES])
    assert changes >= MOVING_FRAMES, f"only {changes} frames differ from the one before"
    print(f"{frames} frames ({changes} changed from the one before), 0 differing pixels outside Wine's misread mask; "
          "ours black there")


def main(own_exe, reference_exe, prefix):
    work = tempfile.mkdtemp(prefix="sprite-demo-frames-")
    try:
        own = capture(own_exe, prefix, work, "own")
        reference = capture(reference_exe, prefix, work, "reference")
        compare(own, reference)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main(*sys.argv[1:])
