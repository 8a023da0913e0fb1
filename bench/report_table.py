"""The real-program figures of bench/run-all.sh (CPU walking and standing,
resident size and pacing at every screen size with and without a window
manager, beside SDL's own testsprite2; start-up and memory with a large
music file) on private Xvfb screens, and the one table of every figure
beside its limit. Called by run-all.sh with the build and data directories."""

import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Screen  # noqa: E402

FRAME_BUDGET_MS = 1000 / 60
PERIOD_NS = 1e9 / 60
PACING_SECONDS = 10
STARTUP_RUNS = 5
SETTLE_FRAMES = 60  # the first second may catch up the start-up; pacing is judged after it
TESTSPRITE2 = "/usr/libexec/installed-tests/SDL2/testsprite2"


def benchmark_ms(path, name, statistic="median"):
    with open(path) as f:
        for run in json.load(f)["benchmarks"]:
            if run["run_name"] == name and run.get("aggregate_name") == statistic:
                scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0}[run["time_unit"]]
                return run["real_time"] * scale, run["cpu_time"] * scale
    raise KeyError(name)


def run_pacing_tool(tool, screen, seconds, workdir, while_running=None):
    """Runs the real game; returns its report, the frame times and start-up ms.
    while_running(pid, stop_event) runs beside it, e.g. to press keys."""
    stamps = os.path.join(workdir, "frames.txt")
    env = {"PATH": os.environ["PATH"], "SDL_AUDIODRIVER": "dummy", **screen.env()}
    launched = time.time_ns()
    proc = subprocess.Popen([tool, str(seconds), stamps], cwd=workdir, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    stop = threading.Event()
    helper = None
    if while_running:
        helper = threading.Thread(target=while_running, args=(screen, proc.pid, stop))
        helper.start()
    try:
        out, _ = proc.communicate(timeout=seconds + 60)
    finally:
        stop.set()
        if helper:
            helper.join()
    if proc.returncode != 0:
        raise RuntimeError(f"frame_pacing exit code {proc.returncode}")
    report = {k: float(v) for k, v in (line.split() for line in out.splitlines())}
    with open(stamps) as f:
        frames = [int(line) for line in f]
    # The window's first paint comes before the music starts; the loop's
    # first rendered frame comes after it, so start-up is judged by that one.
    first_rendered_ns = report["first_present_realtime_ns"] + (frames[1] - frames[0])
    return report, frames, (first_rendered_ns - launched) / 1e6


def pacing(frames):
    settled = frames[SETTLE_FRAMES:]
    n = len(settled)
    mean_ms = (settled[-1] - settled[0]) / (n - 1) / 1e6
    # Lateness against the ideal schedule, anchored at the earliest frame
    # (frames can be late, never early).
    offsets = [t - settled[0] - i * PERIOD_NS for i, t in enumerate(settled)]
    late = sorted(o - min(offsets) for o in offsets)
    p99_ms = late[int(0.99 * (n - 1))] / 1e6
    expected = int((settled[-1] - settled[0]) / PERIOD_NS) + 1
    return mean_ms, p99_ms, max(0, expected - n)


def process_cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def process_resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def testsprite2_cpu(screen, seconds):
    """SDL's own sprite test as a player would run it full screen: share of a
    core over `seconds` after a settling second, and resident kB."""
    args = [TESTSPRITE2, "--vsync", "--fullscreen-desktop"]
    env = {"PATH": os.environ["PATH"], **screen.env()}
    proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            cwd=os.path.dirname(TESTSPRITE2))
    try:
        time.sleep(1)
        start = process_cpu_seconds(proc.pid)
        time.sleep(seconds)
        used = process_cpu_seconds(proc.pid) - start
        resident = process_resident_kb(proc.pid)
    finally:
        proc.kill()
        proc.wait()
    return used / seconds, resident


def cpu_model():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return platform.processor()


# --- The real program at every screen size, with and without a window
# manager, walking and standing, beside SDL's own sprite test. ---

SCREENS = [  # (width, height, window manager)
    (640, 480, True), (800, 600, True), (1920, 1080, True), (2560, 1440, True), (1920, 1080, False),
]
PACING_SCREENS = {(640, 480, True), (1920, 1080, True)}
WALKING_CPU_LIMIT = 2.5   # % of a core
STANDING_CPU_LIMIT = 2.0  # % of a core
TESTSPRITE2_FACTOR = 20   # ours at least this much below testsprite2 at 1920 x 1080
RESIDENT_LIMIT_MB = 40
WALK_LEG_SECONDS = 1.0    # the player walks (and runs) right, then left, and so on


def screen_label(width, height, window_manager):
    return f"{width}x{height} {'openbox' if window_manager else 'no WM'}"


def walk_back_and_forth(screen, pid, stop):
    """Gives the game's window the focus and holds Right and Left in turn."""
    env = {**os.environ, **screen.env()}
    deadline = time.monotonic() + 20
    while not stop.is_set() and time.monotonic() < deadline:
        ids = subprocess.run(["xdotool", "search", "--pid", str(pid)], env=env, capture_output=True,
                             text=True).stdout.split()
        if ids and subprocess.run(["xdotool", "windowfocus", "--sync", ids[-1]], env=env,
                                  capture_output=True).returncode == 0:
            break
        time.sleep(0.05)
    leg = 0
    while not stop.is_set():
        key = ("Right", "Left")[leg % 2]
        subprocess.run(["xdotool", "keydown", key], env=env, capture_output=True)
        stop.wait(WALK_LEG_SECONDS)
        subprocess.run(["xdotool", "keyup", key], env=env, capture_output=True)
        leg += 1


def screen_size_rows(tool, row, work):
    """CPU walking and standing, resident size, pacing and testsprite2 at each
    screen of SCREENS, one screen at a time."""
    ours_walking = {}
    sprite_test = {}
    for width, height, window_manager in SCREENS:
        label = screen_label(width, height, window_manager)
        screen = Screen(width, height, window_manager=window_manager)
        try:
            walking, _, _ = run_pacing_tool(tool, screen, PACING_SECONDS, work, walk_back_and_forth)
            standing, frames, _ = run_pacing_tool(tool, screen, PACING_SECONDS, work)
            if os.path.exists(TESTSPRITE2):
                sprite_test[label] = testsprite2_cpu(screen, PACING_SECONDS)
        finally:
            screen.close()
        walking_cpu = 100 * walking["cpu_seconds"] / walking["wall_seconds"]
        standing_cpu = 100 * standing["cpu_seconds"] / standing["wall_seconds"]
        ours_walking[label] = walking_cpu
        note = ""
        if label in sprite_test:
            note = f"testsprite2 --vsync --fullscreen-desktop here: {100 * sprite_test[label][0]:.1f}%"
        row(f"CPU {label}, walking, over {PACING_SECONDS} s (% of a core)", walking_cpu, WALKING_CPU_LIMIT, 1, note)
        row(f"CPU {label}, standing (% of a core)", standing_cpu, STANDING_CPU_LIMIT, 1)
        resident_mb = max(walking["max_rss_kb"], standing["max_rss_kb"]) / 1024
        sprite_note = f"testsprite2: {sprite_test[label][1] / 1024:.1f} MB" if label in sprite_test else ""
        row(f"peak resident {label} (MB)", resident_mb, RESIDENT_LIMIT_MB, 1, sprite_note)
        if (width, height, window_manager) in PACING_SCREENS:
            mean_ms, p99_ms, missing = pacing(frames)
            row(f"pacing {label}: |mean period - 16.667| (ms)", abs(mean_ms - FRAME_BUDGET_MS), 0.01, 1,
                f"mean {mean_ms:.4f} ms over {len(frames)} frames")
            row(f"pacing {label}: p99 lateness vs schedule (ms)", p99_ms, 1.0, 1)
            row(f"pacing {label}: frames missing", missing, 1, 0)
    comparison = screen_label(1920, 1080, True)
    if comparison in sprite_test:
        limit = 100 * sprite_test[comparison][0] / TESTSPRITE2_FACTOR
        row(f"CPU {comparison} walking vs testsprite2 / {TESTSPRITE2_FACTOR} (%)", ours_walking[comparison], limit, 1,
            f"testsprite2 {100 * sprite_test[comparison][0]:.1f}%")


# --- Start-up, with and without a 10 MB bgm.mp3, beside one plain read() of
# that file into a fresh buffer. ---

def plain_read_ms(path):
    """One os.read of the whole (cached) file into a new buffer, median of 5."""
    times = []
    for _ in range(STARTUP_RUNS):
        fd = os.open(path, os.O_RDONLY)
        try:
            started = time.perf_counter()
            data = os.read(fd, os.fstat(fd).st_size)
            times.append((time.perf_counter() - started) * 1000)
        finally:
            os.close(fd)
        del data
    return statistics.median(times)


def startup_rows(tool, row, data, work):
    screen = Screen()
    startups, rss = {}, {}
    bgm = os.path.join(work, "bgm.mp3")
    try:
        if os.path.exists(bgm):
            os.remove(bgm)
        for music in (None, os.path.join(data, "bgm-10mb.mp3")):
            if music:
                shutil.copy(music, bgm)
            runs = [run_pacing_tool(tool, screen, 1, work) for _ in range(STARTUP_RUNS)]
            startups[music is not None] = statistics.median(r[2] for r in runs)
            rss[music is not None] = max(r[0]["max_rss_kb"] for r in runs)
    finally:
        screen.close()
    read_ms = plain_read_ms(bgm)
    size = os.path.getsize(bgm)
    os.remove(bgm)
    row("start-up to first rendered frame, no music (ms)", startups[False], 100, 1, f"median of {STARTUP_RUNS}")
    row("start-up: added by a 10 MB bgm.mp3 vs one plain read() of it (ms)", startups[True] - startups[False],
        read_ms, 1.5, f"{size / 1e6:.1f} MB read() into a fresh buffer in {read_ms:.2f} ms (cached)")
    row("peak resident, 10 MB bgm.mp3 (MB)", rss[True] / 1024, 40, 1, f"no music: {rss[False] / 1024:.1f} MB")


def load_average():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def main(build, data):
    tool = os.path.join(build, "tools", "frame_pacing", "frame_pacing")
    rows = []
    load_at_start = load_average()

    def row(figure, value, limit, goal_ratio, note=""):
        ratio = value / limit
        rows.append((figure, value, limit, ratio, "yes" if ratio <= goal_ratio else "NO", note))

    frame_ms, frame_cpu_ms = benchmark_ms(os.path.join(data, "frame.json"), "BM_RenderAndPresentFrame")
    copy_ms, copy_cpu_ms = benchmark_ms(os.path.join(data, "frame.json"), "BM_MemcpyOneFrame")
    row("frame: RenderFrame+PresentFrame vs memcpy of a frame (ms)", frame_ms, copy_ms, 3,
        f"cpu {frame_cpu_ms:.3f} vs {copy_cpu_ms:.3f}")
    row("frame: RenderFrame+PresentFrame vs 1% of 16.67 ms (ms)", frame_ms, FRAME_BUDGET_MS / 100, 1)

    with tempfile.TemporaryDirectory() as work:
        screen_size_rows(tool, row, work)
        startup_rows(tool, row, data, work)

    mix_ms, mix_cpu_ms = benchmark_ms(os.path.join(data, "mixer.json"), "BM_MixOneSecond")
    row("audio: mixing 1 s of output (MP3 music + landing) vs 1 s (ms)", mix_ms, 1000, 1,
        f"cpu {mix_cpu_ms:.2f} ms")
    latency = dict(line.split() for line in open(os.path.join(data, "latency.txt")))
    row("audio: PlayLandingSound to first sample out of the mixer, max (ms)",
        float(latency["landing_latency_max_ms"]), 25, 1, f"median {float(latency['landing_latency_median_ms']):.2f} ms")

    print(f"machine: {os.cpu_count()} cpus, {cpu_model()}, load average {load_at_start} at the start, "
          f"{load_average()} at the end")
    print(f"{'figure':<72} {'value':>10} {'limit':>10} {'ratio':>8}  met  note")
    for figure, value, limit, ratio, met, note in rows:
        print(f"{figure:<72} {value:>10.3f} {limit:>10.3f} {ratio:>8.3f}  {met:<4} {note}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
