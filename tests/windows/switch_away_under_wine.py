"""Switching away from the full-screen game and back, end to end: the real
sprite-demo.exe under Wine with openbox on a private 640 x 480 Xvfb screen.
Another window is activated over the game for two seconds, then the game
again: the game's picture comes back (its device was lost and reset on the
way), Right still walks the player, and Escape exits with code 0.

usage: switch_away_under_wine.py EXE PREFIX_DIR TONE_MP3"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from wine_game import DEEP_BLUE, FUZZ, escape_exits_zero, left_strip_black, player_box, wait_for
from screen import null_audio_home, running_under_wine  # noqa: E402  (on the path wine_game set)

AWAY_SECONDS = 2
COVER = (200, 40, 40)
WALKED_AT_LEAST = 24


def game_picture(picture):
    """Fixed parts of the game's picture in every frame: the left mask strip,
    the deep-blue stripe of both background frames, and the floor band the
    player stands in (right of the player's start)."""
    return (left_strip_black(picture) and picture.region_is(DEEP_BLUE, 150, 344, 550, 345, FUZZ)
            and picture.region_is(DEEP_BLUE, 260, 404, 560, 429, FUZZ))


def player_x(picture):
    """The player's left column on the floor band, or -1 when it is not there."""
    box = player_box(picture)
    return box[0] if box else -1


def cover_picture(picture):
    return picture.region_is(COVER, 120, 90, 520, 390, FUZZ)


def main(exe, prefix, tone):
    with tempfile.TemporaryDirectory(prefix="sprite-demo-wine-") as work:
        run_dir = os.path.join(work, "run")
        os.mkdir(run_dir)
        shutil.copy(tone, os.path.join(run_dir, "bgm.mp3"))
        home = null_audio_home(os.path.join(work, "home"))
        cover = None
        with running_under_wine(exe, prefix, window_manager=True, workdir=run_dir, extra_env={"HOME": home}) as game:
            try:
                start_x = player_x(wait_for(game, game_picture, "the game's picture"))
                assert start_x >= 0, "no player on the floor"
                print(f"game shown, player at column {start_x}")

                # Find the game's X window while it is in front, then put another
                # over it.
                game_window = game.screen.xdotool("getactivewindow").strip()
                cover_png = os.path.join(work, "cover.png")
                subprocess.run(["convert", "-size", "640x480", "xc:rgb(%d,%d,%d)" % COVER, cover_png], check=True)
                cover = subprocess.Popen(["display", "-title", "cover", "-geometry", "640x480+0+0", cover_png],
                                         env={**os.environ, **game.screen.env()})
                cover_window = game.screen.xdotool("search", "--sync", "--name", "^cover$").split()[0]
                try:
                    game.screen.xdotool("windowactivate", "--sync", cover_window)
                except subprocess.CalledProcessError:
                    game.screen.xdotool("windowactivate", cover_window)
                wait_for(game, cover_picture, "the other window over the game")
                print("switched away: the other window is shown")
                time.sleep(AWAY_SECONDS)

                try:
                    game.screen.xdotool("windowactivate", game_window)
                except subprocess.CalledProcessError:
                    game.screen.xdotool("windowmap", game_window)
                wait_for(game, game_picture, "the game's picture after switching back")
                print("switched back: the game's picture is shown again")

                game.key_down("Right")
                picture = wait_for(game, lambda p: player_x(p) >= start_x + WALKED_AT_LEAST,
                                   "the player walking right after switching back")
                game.key_up("Right")
                print(f"walked right: player at column {player_x(picture)}")
                escape_exits_zero(game)
            finally:
                if cover:
                    cover.kill()
                    cover.wait()


if __name__ == "__main__":
    main(*sys.argv[1:])
