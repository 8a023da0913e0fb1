"""The Wine environment of every Windows program the tests, the benchmarks
and the scripts run, stated here alone: the variables, the test prefix made
once per run, and the end of a prefix's Wine session. The screen harness
(screen.py) and the benchmarks import it; CTest and the shell scripts run it:
    python3 wine_env.py prepare PREFIX_DIR          make the prefix afresh
    python3 wine_env.py end PREFIX_DIR              end its Wine session
    python3 wine_env.py run PREFIX_DIR PROGRAM [ARGUMENT...]
                                                    run a command in the
                                                    environment, no display"""

import os
import shutil
import subprocess
import sys

# A 32-bit prefix for the i686 executables, Wine's own messages off, and no
# Mono or Gecko installers and no desktop menu entries in a test prefix.
SETTINGS = {
    "WINEARCH": "win32",
    "WINEDEBUG": "-all",
    "WINEDLLOVERRIDES": "mscoree,mshtml,winemenubuilder.exe=d",
}


def wine_env(prefix):
    """The variables for a Wine program on the given prefix. Its sound
    library looks for a sound server in XDG_RUNTIME_DIR and, without one,
    makes a folder of its own in the temporary folder for every process and
    leaves it there: the prefix holds a runtime folder instead (made here
    when missing)."""
    runtime = os.path.join(os.path.abspath(prefix), "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return {"WINEPREFIX": os.path.abspath(prefix), "XDG_RUNTIME_DIR": runtime, **SETTINGS}


def prepare_prefix(prefix):
    """Makes the prefix afresh: a fresh prefix takes Wine a while to set up,
    so every test of a run reuses this one."""
    shutil.rmtree(prefix, ignore_errors=True)
    os.makedirs(prefix)
    # No display while booting: nothing to show, and no dialog can wait for a click.
    env = {**os.environ, **wine_env(prefix), "DISPLAY": ""}
    subprocess.run(["wineboot", "--init"], env=env, check=True)
    subprocess.run(["wineserver", "--wait"], env=env, check=True)


def end_session(prefix):
    """Ends every Wine process of the prefix and waits for them."""
    env = {**os.environ, **wine_env(prefix)}
    subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, stderr=subprocess.DEVNULL)


def run(prefix, command):
    """Runs a command in the prefix's environment to its end; its exit code."""
    return subprocess.run(command, env={**os.environ, **wine_env(prefix)}).returncode


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "prepare":
        prepare_prefix(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "end":
        end_session(sys.argv[2])
    elif len(sys.argv) >= 4 and sys.argv[1] == "run":
        sys.exit(run(sys.argv[2], sys.argv[3:]))
    else:
        sys.exit(__doc__)
