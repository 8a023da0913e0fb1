"""End-to-end checks that the real Linux program prints nothing a player
could not act on in the set-ups that made libraries talk: a read-only home
with a sound server (the client library's cookie file), and an
XDG_RUNTIME_DIR of another user, as after su. The game runs as an ordinary
user (nobody, when the tests run as root, so the home is truly read-only to
it), plays until its first frame (and its sound, where there is a server),
and is asked to close.

usage: quiet_stderr_e2e.py SPRITE_DEMO CASE
Each case prints what it checked and exits 0 when it passed."""

import os
import shutil
import signal
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from game_e2e import floor_shown  # noqa: E402
from screen import Program, Screen, sanitizer_env  # noqa: E402
from sound_server import SoundServer  # noqa: E402

NOBODY = 65534
SOUND_SECONDS = 20


def as_player(command):
    """The command as an ordinary user: nobody when we are root."""
    if os.geteuid() != 0:
        return command
    return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", *command]


def open_to_all(path, mode=0o755):
    os.chmod(path, mode)
    return path


def check_quiet(exe, with_server, runtime_dir_of_another):
    if runtime_dir_of_another and os.geteuid() != 0:
        print("skipped: an XDG_RUNTIME_DIR of another user needs the tests to run as root")
        return False
    with tempfile.TemporaryDirectory(prefix="sprite-demo-quiet-") as base:
        open_to_all(base)
        home = os.path.join(base, "home")
        os.makedirs(home)
        open_to_all(home, 0o555)
        workdir = os.path.join(base, "work")
        os.makedirs(workdir)
        open_to_all(workdir, 0o777)
        # A copy the ordinary user can reach, wherever the build is.
        player_exe = os.path.join(base, os.path.basename(exe))
        shutil.copy(exe, player_exe)
        runtime_dir = os.path.join(base, "runtime")
        os.makedirs(runtime_dir, mode=0o700)
        if os.geteuid() == 0 and not runtime_dir_of_another:
            os.chown(runtime_dir, NOBODY, NOBODY)
        server = SoundServer(os.path.join(base, "sound")) if with_server else None
        screen = Screen()
        game = None
        try:
            env = {"PATH": os.environ.get("PATH", ""), "HOME": home, "XDG_RUNTIME_DIR": runtime_dir, **sanitizer_env(),
                   **screen.env()}
            if server:
                open_to_all(os.path.join(base, "sound"))
                open_to_all(os.path.join(base, "sound", "native"), 0o777)
                env["PULSE_SERVER"] = server.address
            game = Program(as_player([player_exe]), screen, workdir, env)
            game.wait_for(floor_shown, timeout=20, what="the first frame")
            if server:
                server.wait_until_playing(SOUND_SECONDS)
            game.process.send_signal(signal.SIGTERM)
            code = game.wait_exit()
            assert code == 0, f"exit code {code}: {game.output()}"
            assert game.output() == "", f"printed: {game.output()!r}"
            return True
        finally:
            if game:
                game.close()
            screen.close()
            if server:
                server.kill()


def case_read_only_home_with_sound_server(exe):
    if check_quiet(exe, with_server=True, runtime_dir_of_another=False):
        print("read-only home, sound server: played, nothing on standard error")


def case_runtime_dir_of_another_user(exe):
    if check_quiet(exe, with_server=False, runtime_dir_of_another=True):
        print("XDG_RUNTIME_DIR of another user: nothing on standard error")


CASES = {name[len("case_"):].replace("_", "-"): fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    executable, case = sys.argv[1], sys.argv[2]
    CASES[case](os.path.abspath(executable))
