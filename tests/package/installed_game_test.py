"""Starts the installed game the way a desktop menu does, from the command of
its desktop entry, on a private Xvfb screen: the first frame and Escape, and
the music of a bgm.mp3 in the directory it is started from. First the
installed README is read back: every page and picture it links to is
installed beside it, each picture the same bytes as the tree's.

usage: installed_game_test.py [--runner RUNNER] DESKTOP_ENTRY INSTALLED_GAME
RUNNER runs a game installed for another architecture (run-under-qemu.sh for
arm64)."""

import configparser
import glob
import os
import re
import shlex
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import game_e2e  # noqa: E402  (found through the path set just above)
from screen import on_runner, runner_arguments  # noqa: E402  (on the path game_e2e sets)

MENU_CATEGORY = "Game"
ICON_THEME_DIR = "/usr/share/icons/hicolor"
INSTALLED_README = "/usr/share/doc/sprite-demo/README.md"
SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# A link's target in markdown, a picture's with "!" before it; addresses and
# anchors are not files.
LINK = re.compile(r"(!?)\[[^\]]*\]\(([^)\s]+)\)")
# What the end-to-end cases check of the real program, here of the installed one.
CASES = ["startup-and-escape", "music"]


def menu_command(entry_path):
    """The command a menu runs for the entry, once the entry is one a menu
    lists under Games."""
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str  # keys are case-sensitive
    with open(entry_path) as f:
        parser.read_file(f)
    entry = parser["Desktop Entry"]
    assert entry.get("Type") == "Application", entry.get("Type")
    assert MENU_CATEGORY in entry.get("Categories", "").split(";"), entry.get("Categories")
    assert entry.get("Terminal", "false") == "false", entry.get("Terminal")
    icons = glob.glob(os.path.join(ICON_THEME_DIR, "*", "apps", entry["Icon"] + ".png"))
    assert icons, f"no icon {entry['Icon']} in {ICON_THEME_DIR}"
    return shlex.split(entry["Exec"])


def readme_links_installed():
    """Every page and picture the installed README links to is beside it;
    each picture is the tree's, byte for byte."""
    with open(INSTALLED_README) as f:
        links = LINK.findall(f.read())
    local = [(bang == "!", target) for bang, target in links if "://" not in target and not target.startswith("#")]
    pictures = [target for picture, target in local if picture]
    assert pictures, f"{INSTALLED_README} shows no picture"
    for picture, target in local:
        installed = os.path.join(os.path.dirname(INSTALLED_README), target.split("#")[0])
        assert os.path.isfile(installed), f"the installed README links to {target}, which is not installed"
        if picture:
            with open(installed, "rb") as shown, open(os.path.join(SOURCE_DIR, target), "rb") as tree:
                assert shown.read() == tree.read(), f"the installed {target} is not the tree's"
    print(f"installed README: its {len(local) - len(pictures)} pages and {len(pictures)} pictures beside it")


def main(runner, entry_path, installed_game):
    readme_links_installed()
    command = menu_command(entry_path)
    assert command == [installed_game], f"the menu runs {command}, not {installed_game}"
    print(f"desktop entry: listed under {MENU_CATEGORY}, runs {installed_game}")
    for case in CASES:
        game_e2e.CASES[case](on_runner(runner, installed_game))


if __name__ == "__main__":
    runner, (entry, game) = runner_arguments(sys.argv[1:])
    main(runner, entry, game)
