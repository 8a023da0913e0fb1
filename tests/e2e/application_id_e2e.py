"""End-to-end checks that the running game carries the application id of its
desktop entry, so a dock shows the package's icon on it: the X window's
WM_CLASS is the entry's StartupWMClass, and the Wayland app id the entry's
file name. The program runs under another file name, which SDL would
otherwise take for both.

usage: application_id_e2e.py SPRITE_DEMO CASE
Each case prints what it checked and exits 0 when it passed."""

import contextlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from compositor import Compositor  # noqa: E402
from screen import REPO, Game, Screen, running_game  # noqa: E402

DESKTOP_ENTRY = os.path.join(REPO, "packaging", "linux", "sprite-demo.desktop.in")


def desktop_entry_ids():
    """(StartupWMClass, the entry's name without .desktop)."""
    with open(DESKTOP_ENTRY) as f:
        found = re.search(r"^StartupWMClass=(.+)$", f.read(), re.M)
    assert found, f"{DESKTOP_ENTRY} has no StartupWMClass"
    return found.group(1), os.path.basename(DESKTOP_ENTRY)[:-len(".desktop.in")]


@contextlib.contextmanager
def renamed_copy(exe):
    """The game under another file name, in a folder of its own that goes
    with the block."""
    with tempfile.TemporaryDirectory(prefix="sprite-demo-renamed-") as directory:
        copy = os.path.join(directory, "renamed-game")
        shutil.copy(exe, copy)
        yield copy


def case_x11_wm_class(exe):
    wm_class, _ = desktop_entry_ids()
    with renamed_copy(exe) as copy, running_game(copy) as game:
        window = game.window()
        shown = subprocess.run(["xprop", "-id", window, "WM_CLASS"], env={**os.environ, **game.screen.env()},
                               capture_output=True, text=True, check=True).stdout
        names = re.findall(r'"([^"]*)"', shown)
        assert names == [wm_class, wm_class], f"WM_CLASS {names}, the desktop entry's {wm_class!r}"
        print(f"X: WM_CLASS {names}, the desktop entry's StartupWMClass")
        game.tap("Escape")
        assert game.wait_exit() == 0


def case_wayland_app_id(exe):
    _, app_id = desktop_entry_ids()
    with renamed_copy(exe) as copy:
        check_app_id_sent(copy, app_id)


def check_app_id_sent(copy, app_id):
    screen = Screen()
    compositor = game = None
    try:
        compositor = Compositor(screen)
        # The client library's log of requests names the app id sent.
        game = Game(copy, screen,
                    extra_env={**compositor.env(), "SDL_VIDEODRIVER": "wayland", "WAYLAND_DEBUG": "client"})
        game.wait_for(lambda p: "set_app_id" in game.stderr(), what="the window's app id")
        sent = re.findall(r'set_app_id\("([^"]*)"\)', game.stderr())
        assert sent == [app_id], f"app ids sent {sent}, the desktop entry's {app_id!r}"
        print(f"Wayland: app id {sent[0]!r}, the desktop entry's name")
    finally:
        if game:
            game.close()
        if compositor:
            compositor.close()
        screen.close()


CASES = {name[len("case_"):].replace("_", "-"): fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    executable, case = sys.argv[1], sys.argv[2]
    CASES[case](os.path.abspath(executable))
