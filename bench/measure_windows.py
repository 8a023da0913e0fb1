"""The Windows build's figures of bench/run-windows.sh, measured under Wine on
private Xvfb screens: frame pacing with the kit's timer period and without
it, whole-process CPU against the bare Direct3D 9 loop, Escape to the
process gone, start-up on our D3DX and on the DirectX runtime's, the loop's
clock and sleeps alone, and the landing sound's latency and underruns with
sound played at the real pace, all in one table of each figure beside its
limit (bench/figure_table.py). Every Wine program of the run plays into a
sound server of its own that plays into nothing at the real pace.

usage: measure_windows.py BUILD_DIR DATA_DIR"""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from screen import Screen  # noqa: E402
from wine_env import wine_env  # noqa: E402
from sound_server import RECORD_CHANNELS, RECORD_RATE, SoundServer  # noqa: E402
from figure_table import (FRAME_BUDGET_MS, FigureTable, cpu_model, load_average, pacing,  # noqa: E402
                          process_cpu_seconds)

WINE_PACING_SECONDS = 10
WINE_CPU_SETTLE_SECONDS = 2   # start-up and the first catch-up are left out of the CPU window
WINE_STARTUP_RUNS = 5
WINE_POLL_SECONDS = 0.1
# The null sink is recorded while the sound soak runs (SoundServer.record, at
# the rate it runs), and a little after it.
RECORD_TAIL_SECONDS = 0.5
# Four frames of exact zeros in both channels: a 440 Hz tone at half scale
# is never that near zero for that long.
SILENCE_FRAMES = 4
# Screens as players have them: the game's own mode on a bare server and
# under openbox, and a large screen Wine cannot switch to 640 x 480 (Xvfb
# has one mode), where the game runs in a Wine virtual desktop instead.
WINE_SCREENS = (
    ("640 x 480, no window manager", "640x480", False, None),
    ("640 x 480, openbox", "640x480", True, None),
    ("1920 x 1080, no window manager, Wine desktop", "1920x1080", False, "1920x1080"),
    ("1920 x 1080, openbox, Wine desktop", "1920x1080", True, "1920x1080"),
    ("2560 x 1440, openbox, Wine desktop", "2560x1440", True, "2560x1440"),
)


class WineSession:
    """Wine on a private screen of the test harness (tests/support/screen.py),
    optionally under openbox."""

    def __init__(self, build, size, window_manager, desktop):
        self.prefix = os.path.join(build, "wine-prefix")
        width, height = (int(side) for side in size.split("x"))
        self.screen = Screen(width, height, window_manager=window_manager)
        self.env = {k: v for k, v in os.environ.items() if k in ("PATH", "HOME", "PULSE_SERVER")}
        self.env.update({**self.screen.env(), **wine_env(self.prefix)})
        # The desktop is read when Wine's session starts; the session is then
        # kept running between programs, as on a desktop where Wine is in use.
        self.set_desktop(desktop)
        subprocess.run(["wineserver", "-k"], env=self.env)
        subprocess.run(["wineserver", "-w"], env=self.env)
        subprocess.run(["wineserver", "-p"], env=self.env, check=True)

    def set_desktop(self, size):
        """Runs every program in a Wine virtual desktop of `size`, or none."""
        key = r"HKCU\Software\Wine\Explorer"
        if size:
            commands = [["reg", "add", key, "/v", "Desktop", "/d", "Default", "/f"],
                        ["reg", "add", key + r"\Desktops", "/v", "Default", "/d", size, "/f"]]
        else:
            commands = [["reg", "delete", key, "/v", "Desktop", "/f"]]
        for command in commands:
            subprocess.run(["wine"] + command, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        self.set_desktop(None)
        subprocess.run(["wineserver", "-k"], env=self.env)
        subprocess.run(["wineserver", "-w"], env=self.env)
        self.screen.close()


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine_helper_pids(prefix, own):
    """Wine's own processes for the prefix (server, desktop, services)."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == own:
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if f"WINEPREFIX={prefix}".encode() in f.read().split(b"\0"):
                    pids.append(int(entry))
        except OSError:
            pass
    return pids


def peak_resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


WINE_PROGRAM_ATTEMPTS = 3


def run_wine_program(session, args, cwd):
    """Runs a Windows program to its end, again if a signal ended it: now
    and then a program under Wine is ended by SIGKILL (twice in a row once,
    just after its prefix was made). Each such run is reported, not hidden."""
    for attempt in range(1, WINE_PROGRAM_ATTEMPTS + 1):
        try:
            return run_wine_program_once(session, args, cwd)
        except ProgramKilled as killed:
            if attempt == WINE_PROGRAM_ATTEMPTS:
                raise
            print(f"warning: {killed}; running it again", file=sys.stderr)


class ProgramKilled(RuntimeError):
    pass


def run_wine_program_once(session, args, cwd):
    """Runs a Windows program to its end. Returns its output, the launch time,
    whole-process CPU (share of a core) and that of Wine's own processes over
    the run after the settling seconds, and the peak resident size."""
    launched = time.time_ns()
    proc = subprocess.Popen(["wine"] + args, cwd=cwd, env=session.env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    samples = []
    peak_kb = 0
    settle_at = time.monotonic() + WINE_CPU_SETTLE_SECONDS
    while proc.poll() is None:
        time.sleep(WINE_POLL_SECONDS)
        try:
            peak_kb = max(peak_kb, peak_resident_kb(proc.pid))
            if time.monotonic() >= settle_at:
                helpers = sum(process_cpu_seconds(h) for h in wine_helper_pids(session.prefix, proc.pid))
                samples.append((time.monotonic(), process_cpu_seconds(proc.pid), helpers))
        except (OSError, IndexError, ValueError):
            pass  # the process or a helper ended between listing and reading
    out = proc.stdout.read()
    if proc.returncode < 0:
        raise ProgramKilled(f"{args[0]} was ended by signal {-proc.returncode}")
    if proc.returncode != 0:
        raise RuntimeError(f"{args[0]} exited with {proc.returncode}")
    (t0, cpu0, helpers0), (t1, cpu1, helpers1) = samples[0], samples[-1]
    return out, launched, (cpu1 - cpu0) / (t1 - t0), (helpers1 - helpers0) / (t1 - t0), peak_kb


def report_values(out):
    return {k: float(v) for k, v in (line.split() for line in out.splitlines() if len(line.split()) == 2)}


def read_wine_frames(path):
    """When each frame was shown and when it began drawing (ns)."""
    shown, drawing = [], []
    with open(path) as f:
        for line in f:
            presented, started = line.split()
            shown.append(int(presented))
            drawing.append(int(started))
    return shown, drawing


def silences_heard(path):
    """Seconds of sound in a recording of the null sink, and each silence
    inside it (a run of at least SILENCE_FRAMES all-zero frames) as (second,
    ms): music never holds such a run, a device that ran dry does."""
    with open(path, "rb") as f:
        sound = f.read()
    frame_bytes = 2 * RECORD_CHANNELS
    sound_end = len(sound.rstrip(b"\0"))
    if sound_end == 0:
        return 0.0, []
    first = (len(sound) - len(sound.lstrip(b"\0"))) // frame_bytes
    last = (sound_end - 1) // frame_bytes
    silences = []
    zero_run = re.compile(rb"\x00{%d,}" % (SILENCE_FRAMES * frame_bytes))
    for run in zero_run.finditer(sound, first * frame_bytes, last * frame_bytes):
        start = -(-run.start() // frame_bytes)
        length = run.end() // frame_bytes - start
        if length >= SILENCE_FRAMES:
            silences.append((start / RECORD_RATE, length * 1000 / RECORD_RATE))
    return (last - first) / RECORD_RATE, silences


QUIT_RUNS = 3
QUIT_SETTLE_SECONDS = 3
QUIT_DEADLINE_SECONDS = 20


def escape_to_gone_seconds(session, game, cwd):
    """Starts the game, presses Escape once its window is shown and has run
    a while, and returns the seconds from the key to the process gone."""
    proc = subprocess.Popen(["wine", game], cwd=cwd, env=session.env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + QUIT_DEADLINE_SECONDS
    # Wine names the class of a program's windows after its executable.
    shown = ["xdotool", "search", "--onlyvisible", "--class", os.path.basename(game)]
    while subprocess.run(shown, env=session.env, capture_output=True).returncode != 0:
        if time.monotonic() > deadline or proc.poll() is not None:
            proc.kill()
            raise RuntimeError(f"{game} showed no window")
        time.sleep(WINE_POLL_SECONDS)
    time.sleep(QUIT_SETTLE_SECONDS)
    pressed = time.monotonic()
    subprocess.run(["xdotool", "key", "Escape"], env=session.env, check=True)
    proc.wait(timeout=QUIT_DEADLINE_SECONDS)
    return time.monotonic() - pressed


def bare_loop_exit_seconds(session, bare_loop, cwd):
    """The bare loop's own end: from its last line (written as its loop
    ends, before it releases the device and returns) to the process gone."""
    proc = subprocess.Popen(["wine", bare_loop, "2", "clear"], cwd=cwd, env=session.env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    line = proc.stdout.readline()
    said = time.monotonic()
    proc.wait(timeout=QUIT_DEADLINE_SECONDS)
    if not line.startswith("frames"):
        raise RuntimeError(f"bare loop said {line!r}")
    return time.monotonic() - said


def windows_main(build, data, sound_server):
    pacing_tool = os.path.join(build, "tools", "frame_pacing_windows", "frame_pacing_windows.exe")
    reference_pacing_tool = os.path.join(build, "tools", "frame_pacing_windows",
                                         "frame_pacing_windows_d3dx_reference.exe")
    game = os.path.join(build, "sprite-demo.exe")
    timer_tool = os.path.join(build, "bench", "windows", "timer_granularity.exe")
    default_period_tool = os.path.join(build, "tools", "frame_pacing_windows",
                                       "frame_pacing_windows_default_period.exe")
    bare_loop = os.path.join(build, "bench", "windows", "bare_present_loop.exe")
    latency_tool = os.path.join(build, "bench", "windows", "landing_latency_windows.exe")
    table = FigureTable()
    row = table.row

    with tempfile.TemporaryDirectory() as work:
        stamps = os.path.join(work, "frames.txt")
        for label, size, window_manager, desktop in WINE_SCREENS:
            session = WineSession(build, size, window_manager, desktop)
            try:
                tools = [("the kit's timer period", pacing_tool)]
                if desktop is None and not window_manager:
                    tools.append(("default timer period (comparison)", default_period_tool))
                for period, tool in tools:
                    out, _, cpu, helpers, rss = run_wine_program(
                        session, [tool, str(WINE_PACING_SECONDS), wine_path(stamps)], work)
                    frames, drawing_started = read_wine_frames(stamps)
                    mean_ms, p99_ms, missing = pacing(frames)
                    _, wake_p99_ms, _ = pacing(drawing_started)
                    report = report_values(out)
                    row(f"Wine {label}, {period}: |mean period - 16.667| (ms)", abs(mean_ms - FRAME_BUDGET_MS),
                        0.01, 1, f"mean {mean_ms:.4f} ms over {len(frames)} frames, "
                                 f"{report['failed_presents']:.0f} presents failed")
                    row(f"Wine {label}, {period}: p99 lateness vs schedule (ms)", p99_ms, 1.0, 1,
                        f"when each frame began drawing: p99 {wake_p99_ms:.2f} ms late; "
                        f"p99 of Present itself {report['present_p99_ms']:.2f} ms")
                    row(f"Wine {label}, {period}: frames missing", missing, 1, 0)
                    if tool == pacing_tool:
                        game_cpu, game_helpers, game_rss = cpu, helpers, rss
                floors = {}
                for mode in ("clear", "frame"):
                    floors[mode] = run_wine_program(
                        session, [bare_loop, str(WINE_PACING_SECONDS + WINE_CPU_SETTLE_SECONDS), mode], work)[2:4]
                row(f"Wine {label}: game CPU vs bare clear-and-present loop (share of a core)", game_cpu,
                    floors["clear"][0], 1.1,
                    f"the game's frame alone on the bare loop {floors['frame'][0]:.1%}; Wine's own processes "
                    f"{game_helpers:.1%} (bare {floors['clear'][1]:.1%}); peak resident {game_rss / 1024:.1f} MB")
                if desktop is None:
                    quits = [escape_to_gone_seconds(session, game, work) for _ in range(QUIT_RUNS)]
                    bare_exits = [bare_loop_exit_seconds(session, bare_loop, work) for _ in range(QUIT_RUNS)]
                    row(f"Wine {label}: Escape to the process gone (s)", statistics.median(quits),
                        max(0.3, statistics.median(bare_exits)), 1,
                        f"median of {QUIT_RUNS} ({min(quits):.2f}-{max(quits):.2f}); the bare loop's own end "
                        f"{statistics.median(bare_exits):.2f} s")
                for d3dx, tool in (("our D3DX", pacing_tool), ("the DirectX runtime's D3DX (reference)",
                                                               reference_pacing_tool)):
                    if desktop is not None:
                        break
                    startups, loads, steps = [], [], []
                    for _ in range(WINE_STARTUP_RUNS):
                        out, launched, _, _, _ = run_wine_program(session, [tool, "1.5", wine_path(stamps)],
                                                                  work)
                        frames, _ = read_wine_frames(stamps)
                        report = report_values(out)
                        first_rendered = report["first_present_unix_ns"] + (frames[1] - frames[0])
                        startups.append((first_rendered - launched) / 1e6)
                        loads.append((report["main_entered_unix_ns"] - launched) / 1e6)
                        steps.append(report)
                    median = statistics.median(startups)
                    step_names = ("direct3d", "device", "textures", "sprite_batch", "first_present")
                    step_ms = {name: statistics.median(r[f"startup_{name}_ms"] for r in steps) for name in step_names}
                    textures = sorted(k for k in steps[0] if k.startswith("texture_"))
                    texture_ms = {k: statistics.median(r[k] for r in steps) for k in textures}
                    row(f"Wine {label}, {d3dx}: start-up to first rendered frame, no music (ms)", median, 300, 1,
                        f"median of {WINE_STARTUP_RUNS} ({min(startups):.0f}-{max(startups):.0f}), Wine already "
                        f"running; main at {statistics.median(loads):.0f}, then from main: "
                        + ", ".join(f"{name} {step_ms[name]:.0f}" for name in step_names)
                        + "; each texture: "
                        + ", ".join(f"{k[len('texture_'):-len('_ms')]} {v:.0f}" for k, v in texture_ms.items()))
            finally:
                session.close()

    sound_env = {**os.environ, **wine_env(os.path.join(build, "wine-prefix")), "DISPLAY": ""}
    floors = {}
    for period in ("finest", "default"):
        floors[period] = report_values(subprocess.run(["wine", timer_tool, period], env=sound_env, check=True,
                                                      capture_output=True, text=True).stdout)
    row("Wine: the loop's own wait alone, nothing drawn (Sleep(1) until timeGetTime reaches the due ms), "
        "p99 lateness (ms)", floors["finest"]["loop_wake_lateness_p99_ms"], 1.0, 1,
        f"{floors['default']['loop_wake_lateness_p99_ms']:.2f} at the default period; Sleep(1) sleeps "
        f"{floors['finest']['sleep_1_p50_ms']:.3f} ms (p99 {floors['finest']['sleep_1_p99_ms']:.3f}; "
        f"default period {floors['default']['sleep_1_p50_ms']:.3f}), timeGetTime moves every "
        f"{floors['finest']['clock_step_p50_ms']:.3f} ms")
    for music, name in (("silence.mp3", "latency"), ("tone.mp3", "soak")):
        run_dir = os.path.join(data, f"run-{name}")
        os.makedirs(run_dir, exist_ok=True)
        shutil.copy(os.path.join(data, music), os.path.join(run_dir, "bgm.mp3"))
    latency = report_values(subprocess.run(["wine", latency_tool], cwd=os.path.join(data, "run-latency"),
                                           env=sound_env, check=True, capture_output=True, text=True).stdout)
    row("Wine audio: PlayLandingSound to its first sample in the engine's buffer, all it holds ahead counted, "
        "max of 50 (ms)",
        latency["landing_latency_max_ms"], 25, 1, f"median {latency['landing_latency_median_ms']:.2f} ms")
    soak_seconds = int(os.environ.get("WINE_SOUND_SOAK_SECONDS", "60"))
    recording = os.path.join(data, "sound-server-heard.raw")
    recorder = sound_server.record(recording)
    try:
        soak = report_values(subprocess.run(["wine", latency_tool, "soak", str(soak_seconds)],
                                            cwd=os.path.join(data, "run-soak"), env=sound_env, check=True,
                                            capture_output=True, text=True).stdout)
        time.sleep(RECORD_TAIL_SECONDS)
    finally:
        recorder.terminate()
        recorder.wait()
    heard_s, silences = silences_heard(recording)
    # Underruns show as sound the device played less than the clock ran; its
    # count of played frames moves in steps of about 10.6 ms under Wine, so
    # two readings of it may differ by two steps without any.
    row(f"Wine audio: sound missing over {soak_seconds} s of music and landings (ms)",
        soak["played_behind_clock_ms"], 21.3, 1,
        f"{soak['seconds_with_underrun']:.0f} seconds lost more than 22 ms; "
        f"longest wait between buffers {soak['longest_gap_between_writes_ms']:.1f} ms")
    row(f"Wine audio: silence the sound server played inside the music, {heard_s:.0f} s recorded (ms)",
        sum(length for _, length in silences), 0, 1,
        f"{len(silences)} gaps" + "".join(f", {length:.0f} ms at {at:.1f} s" for at, length in silences))

    load = load_average()
    table.print(f"Windows build under "
                f"{subprocess.run(['wine', '--version'], capture_output=True, text=True).stdout.strip()}"
                f": {os.cpu_count()} cpus, {cpu_model()}, load average {load} at the end", 96)


if __name__ == "__main__":
    # PULSE_SERVER reaches Wine's sessions and the recorder through the
    # environment.
    sound_server = SoundServer(os.path.join(sys.argv[2], "sound-server"))
    os.environ["PULSE_SERVER"] = sound_server.address
    try:
        windows_main(sys.argv[1], sys.argv[2], sound_server)
    finally:
        sound_server.kill()
