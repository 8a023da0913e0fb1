"""End-to-end checks of the real Linux program on a Wayland compositor without
X: weston nested on a private X screen (tests/support/compositor.py), the
game given only the compositor's socket; and weston without a screen or a
seat.

usage: wayland_e2e.py SPRITE_DEMO CASE [DEADLINE_SECONDS]
CASE is one of CASES, sharp-at-scale-N (the output at scale N), or
compositor-lost with its deadline. Each case prints what it checked and
exits 0 when it passed."""

import contextlib
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from compositor import Compositor  # noqa: E402
from game_e2e import (black_around, expected_placement, reference_frames, refused_start_line,  # noqa: E402
                      shows_frame_scaled)
from player_on_screen import FIGURE_ONLY  # noqa: E402
from screen import Game, Screen  # noqa: E402

WALK_LEAST_FRAME_PIXELS = 30  # half a second's walk


@contextlib.contextmanager
def game_on_wayland(exe, width, height, scale=1, outputs=None):
    """The game on a compositor of its own (its output at `scale`, or its
    `outputs` as Compositor takes them) on a width x height screen of its
    own; all end with the block."""
    screen = Screen(width, height)
    compositor = game = None
    try:
        compositor = Compositor(screen, scale=scale, outputs=outputs)
        # SDL's Wayland driver named as a player's session names it: without
        # DISPLAY SDL would try it anyway, this keeps the test from passing on
        # some other driver.
        game = Game(exe, screen, extra_env={**compositor.env(), "SDL_VIDEODRIVER": "wayland"})
        yield game, compositor
    except BaseException:
        if compositor:
            print("weston's log:\n" + compositor.log(), file=sys.stderr)
        raise
    finally:
        if game:
            game.close()
        if compositor:
            compositor.close()
        screen.close()


def player_box(picture, scale, x, y):
    """The player's box on the screen, within the scaled play field."""
    return picture.bounding_box(FIGURE_ONLY, x + 64 * scale, y + 16 * scale, x + 576 * scale, y + 464 * scale)


def walk(game, key, has_walked):
    """Holds `key` until the player has walked."""
    game.key_down(key)
    try:
        game.wait_for(has_walked, what=f"the player walking on {key}")
    finally:
        game.key_up(key)


def walked(box, left, direction, scale):
    return box is not None and (box[0] - left) * direction > WALK_LEAST_FRAME_PIXELS * scale


def standing_as(box, start):
    """Whether the player's box is the standing one's, wherever along the
    floor."""
    return box is not None and (box[1], box[3], box[2] - box[0]) == (start[1], start[3], start[2] - start[0])


def check_plays(exe, width, height):
    frames = reference_frames(exe)
    scale, x, y = expected_placement(width, height)
    with game_on_wayland(exe, width, height) as (game, compositor):
        game.wait_for(lambda p: any(shows_frame_scaled(p, f, scale, x, y) for f in frames)
                      and black_around(p, scale, x, y),
                      timeout=20, what=f"the frame x{scale} at +{x}+{y}, black around it")
        print(f"{width} x {height} on weston: the 640 x 480 frame x{scale} at +{x}+{y}, pixel for pixel "
              "outside the player's box, black around")
        start = player_box(game.screen.capture(), scale, x, y)
        left = start[0]
        for key, direction in (("Right", +1), ("Left", -1)):
            walk(game, key, lambda p: walked(player_box(p, scale, x, y), left, direction, scale))
            # Standing again, on the floor, in the standing pose.
            box = player_box(game.wait_for(lambda p: standing_as(player_box(p, scale, x, y), start),
                                           what=f"the player standing after {key}"), scale, x, y)
            moved = box[0] - left
            assert moved * direction > WALK_LEAST_FRAME_PIXELS * scale, f"{key}: moved {moved} screen px"
            print(f"{key}: moved {moved:+d} screen px")
            left = box[0]
        game.escape_ends_quietly()
        print("Escape: exit code 0, nothing on standard error")


def case_plays_1920x1080(exe):
    check_plays(exe, 1920, 1080)


def case_plays_1024x768(exe):
    check_plays(exe, 1024, 768)


def case_plays_640x480(exe):
    """An output of the frame's own size: full screen all the same, over the
    desktop shell's panel."""
    check_plays(exe, 640, 480)


def colours_in(picture, x0, y0, x1, y1):
    return {bytes(picture.row(y, x0, x1)[i:i + 3]) for y in range(y0, y1) for i in range(0, 3 * (x1 - x0), 3)}


# The X screen of each scale's case: at 2, 960 x 540 surface units, at 3,
# 640 x 480, the frame's own size, where an unscaled buffer would be
# magnified threefold by the compositor.
SCALE_SCREENS = {2: (1920, 1080), 3: (1920, 1440)}


def check_sharp_at_scale(exe, scale):
    """At an output scale of 2 or 3 the game draws in the output's own
    pixels: the frame scaled by the largest whole factor that fits those,
    each frame pixel a square block of them, and no colour the frame does
    not have (a buffer the compositor magnified would blend its pixels)."""
    width, height = SCALE_SCREENS[scale]
    frames = reference_frames(exe)
    factor, x, y = expected_placement(width, height)
    frame_colours = set().union(*(colours_in(f, 0, 0, f.width, f.height) for f in frames))
    with game_on_wayland(exe, width, height, scale) as (game, compositor):
        shown = game.wait_for(lambda p: any(shows_frame_scaled(p, f, factor, x, y) for f in frames)
                              and black_around(p, factor, x, y),
                              timeout=20, what=f"the frame x{factor} at +{x}+{y} in the output's pixels")
        area = colours_in(shown, x, y, x + 640 * factor, y + 480 * factor)
        assert area <= frame_colours, f"{len(area - frame_colours)} colours the frame does not have"
        print(f"output scale {scale}, {width} x {height} of its pixels: the frame x{factor} at +{x}+{y}, each "
              f"pixel a {factor} x {factor} block, {len(area)} colours as in the frame's ({len(frame_colours)})")
        game.escape_ends_quietly()
        print("Escape: exit code 0, nothing on standard error")


def case_compositor_lost(exe, deadline):
    """The compositor killed under the running game: the game ends by itself
    with exit code 1 and one line. The deadline is generous for a loaded
    machine; the time taken is printed."""
    with game_on_wayland(exe, 1280, 720) as (game, compositor):
        scale, x, y = expected_placement(1280, 720)
        game.wait_for(lambda p: player_box(p, scale, x, y) is not None, timeout=20, what="the first frame")
        compositor.kill()
        lost = time.monotonic()
        code = game.wait_exit(timeout=deadline)
        took = time.monotonic() - lost
        lines = game.stderr().splitlines()
        assert code == 1, f"exit code {code}: {game.stderr()}"
        assert len(lines) == 1 and lines[0].startswith("sprite-demo: "), game.stderr()
        print(f"compositor killed: exit code 1 after {took:.2f} s, one line: {lines[0]}")


# Two outputs side by side: the first, where the pointer is and so the game
# goes, at scale 1, the second at scale 2. The first's size makes the frame's
# factor in its own pixels (2) other than half the factor at scale 2 (5), so
# a window left at the wrong scale shows the frame unevenly scaled.
TWO_SCALES = [(1600, 1200, 1), (1280, 960, 2)]


def case_two_outputs_of_two_scales(exe):
    """The window starts at the largest scale of the compositor's outputs,
    2, and is on the output of scale 1: once the compositor says which output
    it is on, it is redrawn whole at that one's scale, sharp."""
    frames = reference_frames(exe)
    width, height, _ = TWO_SCALES[0]
    factor, x, y = expected_placement(width, height)
    screen_size = sum(w for w, _, _ in TWO_SCALES), max(h for _, h, _ in TWO_SCALES)
    with game_on_wayland(exe, *screen_size, outputs=TWO_SCALES) as (game, compositor):
        game.wait_for(lambda p: any(shows_frame_scaled(p.crop(0, 0, width, height), f, factor, x, y) for f in frames)
                      and black_around(p.crop(0, 0, width, height), factor, x, y),
                      timeout=20, what=f"the frame x{factor} at +{x}+{y} on the output of scale 1")
        print(f"outputs at scales 1 and 2: on the first, the frame x{factor} at +{x}+{y} in its own pixels, "
              "black around")
        game.escape_ends_quietly()
        print("Escape: exit code 0, nothing on standard error")


def refused_start_says(exe, compositor, named):
    """Runs the game to its end on `compositor`: it must exit 1 with one line
    naming what the compositor lacks. Returns the line."""
    env = {"SDL_VIDEODRIVER": "wayland", **{k: v for k, v in compositor.env().items() if v is not None}}
    return refused_start_line(exe, env, named)


def case_compositor_without_seat(exe):
    """weston's headless back end: an output and no seat, so no key could
    ever reach the game. It says so in one line and exits 1 (SDL's own
    Wayland driver crashes in its video start there)."""
    compositor = Compositor(None)
    try:
        print("compositor without a seat: exit code 1 and one line:", refused_start_says(exe, compositor, "wl_seat"))
    finally:
        compositor.close()


def case_compositor_without_desktop_windows(exe):
    """A compositor that offers no desktop windows (weston's full-screen
    shell, as a kiosk has): the game's window could never show, so the game
    says so in one line and exits 1 rather than run unseen."""
    screen = Screen(1024, 768)
    compositor = None
    try:
        compositor = Compositor(screen, shell="fullscreen-shell.so")
        print("compositor without desktop windows: exit code 1 and one line:",
              refused_start_says(exe, compositor, "xdg_wm_base"))
    finally:
        if compositor:
            compositor.close()
        screen.close()


CASES = {
    "compositor-without-desktop-windows": case_compositor_without_desktop_windows,
    "compositor-without-seat": case_compositor_without_seat,
    "plays-1920x1080": case_plays_1920x1080,
    "plays-1024x768": case_plays_1024x768,
    "plays-640x480": case_plays_640x480,
    "two-outputs-of-two-scales": case_two_outputs_of_two_scales,
}

if __name__ == "__main__":
    executable, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    if case == "compositor-lost":
        case_compositor_lost(executable, float(sys.argv[3]))
    elif case.startswith("sharp-at-scale-"):
        check_sharp_at_scale(executable, int(case[len("sharp-at-scale-"):]))
    else:
        CASES[case](executable)
