"""End-to-end checks that the desktop is as the player left it however the
game ends: on a real X server (Xorg with the dummy video driver,
tests/support/screen.py's DummyXorgScreen) whose monitor runs a 1920 x 1080
desktop and also offers a 640 x 480 mode, the game covers the desktop at its
own mode while it runs, and once it has ended, by Escape, by a signal or by a
crash, the mode is the desktop's and the whole desktop shows again.

usage: desktop_after_ending_e2e.py SPRITE_DEMO ENDING
ENDING is one of ENDINGS. Prints what it checked and exits 0 when it
passed."""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from game_e2e import DEEP_BLUE, black_around, expected_placement  # noqa: E402
from screen import DESKTOP, DummyXorgScreen, Game  # noqa: E402

DESKTOP_MODE = (1920, 1080)
FRAME_MODE = "640x480"
GONE_SECONDS = 10

# How each ending is brought about and the exit status it must give: the
# quitting ones end as Escape does (exit code 0); the others end the process
# at once, as a crash or the kernel does, with no code of the game's run.
ENDINGS = {
    "escape": (None, 0),
    "sigterm": (signal.SIGTERM, 0),
    "sighup": (signal.SIGHUP, 0),
    "sigquit": (signal.SIGQUIT, 0),
    "sigint": (signal.SIGINT, 0),
    "sigkill": (signal.SIGKILL, -signal.SIGKILL),
    "sigsegv": (signal.SIGSEGV, -signal.SIGSEGV),
    "sigabrt": (signal.SIGABRT, -signal.SIGABRT),
}
CRASHES = ("sigsegv", "sigabrt")


def covers_desktop(picture):
    """The frame scaled and centred on black over the whole desktop, the
    floor where the frame's floor is, no desktop anywhere."""
    scale, x, y = expected_placement(*DESKTOP_MODE)
    return (black_around(picture, scale, x, y) and picture.pixel(x + 300 * scale, y + 440 * scale) == DEEP_BLUE
            and picture.bounding_box([DESKTOP], 0, 0, *DESKTOP_MODE) is None)


def crash_env(ending):
    """A crash under a sanitizer as a player's build has it: the sanitizer's
    own handler would turn the signal into its report and exit code 1. No
    core file is written either way (ulimit, in the command)."""
    if ending not in CRASHES:
        return {}
    options = os.environ.get("ASAN_OPTIONS", "")
    return {"ASAN_OPTIONS": f"{options}:handle_segv=0:handle_abort=0".lstrip(":")} if options else {}


def main(exe, ending):
    sent, wanted_code = ENDINGS[ending]
    screen = DummyXorgScreen(*DESKTOP_MODE)
    game = None
    try:
        desktop_mode = "%dx%d" % DESKTOP_MODE
        current, offered = screen.modes()
        assert current == desktop_mode and FRAME_MODE in offered, f"the server runs {current} and offers {offered}"
        game = Game(["sh", "-c", 'ulimit -c 0 && exec "$0"', exe], screen, extra_env=crash_env(ending))
        game.wait_for(covers_desktop, timeout=20, what="the frame x2 centred on black over the desktop")
        current, _ = screen.modes()
        assert current == desktop_mode, f"the mode is {current} while the game runs"
        print(f"while it runs: the desktop's mode {current} (the server offers {FRAME_MODE} too), "
              "the frame x2 centred on black over all of it")
        if sent is None:
            game.focus()
            game.tap("Escape")
        else:
            game.process.send_signal(sent)
        code = game.wait_exit()
        assert code == wanted_code, f"{ending}: exit status {code}, not {wanted_code}: {game.stderr()}"
        # The server takes the window down once the connection is gone.
        deadline = time.monotonic() + GONE_SECONDS
        while True:
            current, _ = screen.modes()
            picture = screen.capture()
            if current == desktop_mode and picture.region_is(DESKTOP, 0, 0, *DESKTOP_MODE):
                break
            assert time.monotonic() < deadline, f"{ending}: after the end the mode is {current}, and the desktop " \
                                                f"does not show whole"
            time.sleep(0.05)
        print(f"{ending}: exit status {code}; then the mode {current} and the whole desktop shows")
    finally:
        if game:
            game.close()
        screen.close()


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]), sys.argv[2])
