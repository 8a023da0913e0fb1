"""The player as the Linux program's screen shows it, found by the colours
only the player has, and its moves waited for with deadlines: each wait ends
as soon as the screen shows what it waits for, however slow the machine."""

from screen import art_colour

FIGURE_ONLY = [art_colour("S"), art_colour("C")]  # skin and light cyan: only the player has them
JUMP_KEY = "x"


def player_box(picture):
    """(left, top, right, bottom) of the player inside the play field, or None."""
    return picture.bounding_box(FIGURE_ONLY, 64, 16, 576, 464)


def wait_still(game, floor=None, timeout=10, what="the player standing still"):
    """The player's box once two captures in a row show it in the same place
    (with `floor`, the standing box, on the floor). A capture takes longer
    than a frame, and a walking player moves every frame, so it has stopped."""
    seen = [None]

    def settled(picture):
        box = player_box(picture)
        same = box is not None and box == seen[0] and (floor is None or box[3] == floor[3])
        seen[0] = box
        return same

    return player_box(game.wait_for(settled, timeout=timeout, what=what))


def hold_until(game, key, predicate, timeout=10, what="the key's effect"):
    """Holds `key` down until the screen satisfies predicate(picture), then
    lets it go; returns that picture. The game reads the keys once a frame,
    so a press is held until it has shown."""
    game.key_down(key)
    try:
        return game.wait_for(predicate, timeout=timeout, what=what)
    finally:
        game.key_up(key)


def jump(game, floor, timeout=10):
    """Jumps from `floor` (the standing player's box) and follows the jump on
    screen until the player's feet are back on the floor. Returns the highest
    top seen and the box on landing."""
    hold_until(game, JUMP_KEY, lambda p: (player_box(p) or floor)[3] < floor[3], timeout=timeout,
               what="the player leaving the floor")
    highest = [floor[1]]

    def landed(picture):
        box = player_box(picture)
        if box is None:
            return False
        highest[0] = min(highest[0], box[1])
        return box[3] == floor[3]

    box = player_box(game.wait_for(landed, timeout=timeout, what="the player landing"))
    return highest[0], box
