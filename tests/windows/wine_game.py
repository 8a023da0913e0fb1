"""What the Wine tests of the real sprite-demo.exe share: the generous
deadlines, the tolerance for Wine's rendering, and what they read off the
game's picture (through the screen harness of tests/support, whose
background rows and colours come from the asset sources)."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screen import BLACK, background  # noqa: E402,F401  (BLACK is for the scripts)

# Polls wait for a state with a generous deadline; no check depends on how
# fast the machine renders.
DEADLINE_SECONDS = 90
POLL_SECONDS = 0.2
# Wine's Direct3D and D3DX on software OpenGL are not exact to the bit.
FUZZ = 2
# The solid deep-blue band that the standing player's legs stand in, and
# the play field's columns.
BAND_Y, BAND_ROWS = 404, 25
PLAYFIELD_X, PLAYFIELD_WIDTH = 64, 512
# Columns of the background rows read, right of the standing player.
STRIPES_X0, STRIPES_X1 = 150, 550
DEEP_BLUE = background().deep_blue


def frame_shown(picture):
    """"A" or "B" when every inner row of the background's uniform bands shows
    that frame; rows next to a band's edge are left out, as Wine's sprite
    sampling blends a row with its neighbour there."""
    return background().frame_shown(picture, STRIPES_X0, STRIPES_X1, FUZZ, inner_only=True)


def player_box(picture):
    """(left, top, right, bottom) of what is drawn over the floor band: the
    player's legs, or None when the player is off the floor."""
    return picture.foreign_box(DEEP_BLUE, PLAYFIELD_X, BAND_Y, PLAYFIELD_X + PLAYFIELD_WIDTH, BAND_Y + BAND_ROWS,
                               FUZZ)


def left_strip_black(picture):
    # Under Wine each strip's last column blends with its neighbour texel.
    return picture.region_is(BLACK, 0, 0, 63, 480, FUZZ)


def wait_for(game, predicate, what):
    return game.wait_for(predicate, timeout=DEADLINE_SECONDS, what=what, poll=POLL_SECONDS)


def escape_exits_zero(game):
    game.tap("Escape")
    code = game.wait_exit(timeout=DEADLINE_SECONDS)
    assert code == 0, f"exit code {code} after Escape, not 0"
    print("exit code 0 after Escape")
