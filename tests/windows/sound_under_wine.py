"""The kit's sound output on a sound server that plays at the real pace:
fifty landing sounds, each of which must reach the device, and a run of
music with landings, over which the device must go on being fed. Prints the
latency and underrun figures; fails only when sound stops reaching the
device (a slow machine shows in the figures, not as a failure). By hand,
with SECONDS=600, it is the ten-minute soak.

usage: sound_under_wine.py LATENCY_EXE PREFIX_DIR SILENT_MP3 MUSIC_MP3 SECONDS"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screen import end_wine_session, wine_env  # noqa: E402
from sound_server import SoundServer  # noqa: E402

# Sound that stopped reaching the device for this long in all is a fault,
# not a machine's hiccup.
MAX_LAG_MS = 2000


def run_benchmark(exe, env, workdir, music, args=()):
    """The latency benchmark in a directory of its own with `music` as its
    bgm.mp3; its "name value" lines as a dict."""
    os.mkdir(workdir)
    shutil.copy(music, os.path.join(workdir, "bgm.mp3"))
    run = subprocess.run(["wine", exe, *args], cwd=workdir, env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True)
    print(run.stdout, end="")
    return run.returncode, dict(line.split() for line in run.stdout.splitlines() if len(line.split()) == 2)


def main(exe, prefix, silence, music, seconds):
    work = tempfile.mkdtemp(prefix="sprite-demo-sound-")
    server = SoundServer(os.path.join(work, "sound-server"))
    try:
        env = {**os.environ, **wine_env(prefix), "PULSE_SERVER": server.address, "DISPLAY": ""}
        code, _ = run_benchmark(exe, env, os.path.join(work, "latency"), silence)
        assert code == 0, "a landing sound did not reach the device"
        code, soak = run_benchmark(exe, env, os.path.join(work, "soak"), music, ("soak", seconds))
        assert code == 0, "the device stopped taking sound"
        assert "played_behind_clock_ms" in soak, "no soak figures"
        lag = float(soak["played_behind_clock_ms"])
        assert lag < MAX_LAG_MS, f"the device played {lag} ms less than the clock ran"
        print(f"sound kept reaching the device for {seconds} s")
    finally:
        end_wine_session(prefix)
        server.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(*sys.argv[1:])
