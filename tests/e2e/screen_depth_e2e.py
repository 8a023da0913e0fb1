"""End-to-end checks of the real Linux program on X screens of other depths
than 24: the picture in the nearest colours each screen can show, through the
window's pixels shared with the server or through SDL's surface; and a
screen too shallow to play on refused in one line.

usage: screen_depth_e2e.py SPRITE_DEMO CASE
Each case prints what it checked and exits 0 when it passed."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from game_e2e import PLAYER_BOX, reference_frames  # noqa: E402
from screen import SCREEN_H, SCREEN_W, Screen, running_game, sanitizer_env  # noqa: E402

# The highest level of the red, green and blue channels at each depth.
CHANNEL_TOPS = {30: (1023, 1023, 1023), 16: (31, 63, 31), 15: (31, 31, 31)}


def shown_level(value, top):
    """The 8-bit value a screen with `top` levels shows for `value` at best:
    its nearest level, read back as 8 bits."""
    return round(round(value * top / 255) * 255 / top)


def shows_nearest_colours(picture, frame, tops):
    """Whether every pixel outside the player's box is the nearest colour the
    screen can show to the frame's (within 1 of the read-back rounding)."""
    box_left, box_top, box_right, box_bottom = PLAYER_BOX
    tables = [[shown_level(v, top) for v in range(256)] for top in tops]
    for y in range(SCREEN_H):
        spans = [(0, SCREEN_W)] if not box_top <= y < box_bottom else [(0, box_left), (box_right, SCREEN_W)]
        for x0, x1 in spans:
            want, got = frame.row(y, x0, x1), picture.row(y, x0, x1)
            for i in range(len(want)):
                if abs(tables[i % 3][want[i]] - got[i]) > 1:
                    return False
    return True


def check_depth(exe, depth, shared_memory=True):
    frames = reference_frames(exe)
    server_args = ["-screen", "0", f"{SCREEN_W}x{SCREEN_H}x{depth}"]
    if not shared_memory:
        server_args += ["-extension", "MIT-SHM"]
    tops = CHANNEL_TOPS[depth]
    with running_game(exe, server_args=server_args) as game:
        game.focus()
        game.wait_for(lambda p: any(shows_nearest_colours(p, f, tops) for f in frames), timeout=20,
                      what=f"the frame in the nearest colours of a depth-{depth} screen")
        print(f"depth {depth}{'' if shared_memory else ', no shared memory'}: every pixel outside the player's "
              "box the nearest colour the screen shows")
        game.escape_ends_quietly()
        print("Escape: exit code 0, nothing on standard error")


def case_depth_30(exe):
    check_depth(exe, 30)


def case_depth_16(exe):
    check_depth(exe, 16)


def case_depth_15(exe):
    check_depth(exe, 15)


def case_depth_16_no_shared_memory(exe):
    check_depth(exe, 16, shared_memory=False)


def case_depth_8(exe):
    screen = Screen(server_args=["-screen", "0", f"{SCREEN_W}x{SCREEN_H}x8"])
    try:
        env = {**sanitizer_env(), "PATH": os.environ.get("PATH", ""), "SDL_AUDIODRIVER": "dummy", **screen.env()}
        result = subprocess.run([exe], env=env, capture_output=True, text=True, timeout=30)
    finally:
        screen.close()
    lines = result.stderr.splitlines()
    assert result.returncode == 1, f"exit code {result.returncode}: {result.stderr}"
    assert len(lines) == 1 and lines[0].startswith("sprite-demo: ") and "256 colours" in lines[0], result.stderr
    assert "Direct3D" not in lines[0], lines[0]
    print("depth 8: exit code 1 and one line:", lines[0])


CASES = {name[len("case_"):].replace("_", "-"): fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    executable, case = sys.argv[1], sys.argv[2]
    CASES[case](os.path.abspath(executable))
