"""Runs the real sprite-demo.exe under Wine on a private 1920 x 1080 Xvfb
screen, which has no 640 x 480 mode to switch to, so the full-screen device
cannot be made: the game says why in one line on standard error and in a
message box of its name, waits there until the box is closed (Enter, as a
player would), and then exits with code 1.

usage: startup_failure_under_wine.py EXE PREFIX_DIR"""

import os
import subprocess
import sys
import tempfile
import time

from wine_game import DEADLINE_SECONDS, POLL_SECONDS
from screen import running_under_wine, wine_env  # noqa: E402  (on the path wine_game set)

SCREEN_SIZE = (1920, 1080)  # Xvfb's one mode: no 640 x 480 to switch to
BOX_TITLE = "sprite-demo"
LINE_START = "sprite-demo: cannot show the game full screen at 640 x 480"


def wait_for_box(game):
    """The X window of the message box, once it is up."""
    deadline = time.monotonic() + DEADLINE_SECONDS
    while time.monotonic() < deadline:
        assert game.alive(), f"the game exited with {game.process.returncode} before its box: {game.output()}"
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{BOX_TITLE}$"],
                               env={**os.environ, **game.screen.env()}, capture_output=True, text=True)
        if found.stdout.split():
            return found.stdout.split()[0]
        time.sleep(POLL_SECONDS)
    raise AssertionError(f"no message box titled {BOX_TITLE!r} within {DEADLINE_SECONDS} s: {game.output()}")


def game_lines(game):
    """What the game itself said: Wine's and ALSA's lines left out."""
    return [line for line in game.output().splitlines() if line.startswith("sprite-demo")]


def main(exe, prefix):
    # As on a fresh Windows: no DirectX runtime's D3DX to fall back on.
    extra_env = {"WINEDLLOVERRIDES": wine_env(prefix)["WINEDLLOVERRIDES"] + ";d3dx9_43=d"}
    with tempfile.TemporaryDirectory(prefix="sprite-demo-wine-") as work, \
            running_under_wine(exe, prefix, screen_size=SCREEN_SIZE, workdir=work, extra_env=extra_env) as game:
        box = wait_for_box(game)  # the game still running, waiting on it
        lines = game_lines(game)
        assert len(lines) == 1 and lines[0].startswith(LINE_START), f"standard error: {game.output()!r}"
        print(f"message box {BOX_TITLE!r} up, the game waiting on it; standard error: {lines[0]}")
        game.screen.xdotool("windowfocus", "--sync", box)
        game.screen.xdotool("key", "--clearmodifiers", "Return")
        code = game.wait_exit(timeout=DEADLINE_SECONDS)
        assert code == 1, f"exit code {code} after the box was closed, not 1"
        assert game_lines(game) == lines, f"said more after the box: {game.output()!r}"
        print("Enter closed the box; exit code 1")


if __name__ == "__main__":
    main(*sys.argv[1:])
