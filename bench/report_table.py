"""The real-program figures of bench/run-all.sh (pacing, CPU, start-up,
memory) on a private Xvfb screen, and the one table of every figure beside
its limit. Called by run-all.sh with the build and data directories."""

import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Screen  # noqa: E402

FRAME_BUDGET_MS = 1000 / 60
PERIOD_NS = 1e9 / 60
PACING_SECONDS = 10
STARTUP_RUNS = 5
SETTLE_FRAMES = 60  # the first second may catch up the start-up; pacing is judged after it
TESTSPRITE2 = "/usr/libexec/installed-tests/SDL2/testsprite2"
SOFTWARE_RENDERER = {"SDL_RENDER_DRIVER": "software", "SDL_FRAMEBUFFER_ACCELERATION": "0"}


def benchmark_ms(path, name, statistic="median"):
    with open(path) as f:
        for run in json.load(f)["benchmarks"]:
            if run["run_name"] == name and run.get("aggregate_name") == statistic:
                scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0}[run["time_unit"]]
                return run["real_time"] * scale, run["cpu_time"] * scale
    raise KeyError(name)


def run_pacing_tool(tool, screen, seconds, workdir, extra_env=None):
    """Runs the real game; returns its report, the frame times and start-up ms."""
    stamps = os.path.join(workdir, "frames.txt")
    env = {"PATH": os.environ["PATH"], "SDL_AUDIODRIVER": "dummy", **screen.env(), **(extra_env or {})}
    launched = time.time_ns()
    out = subprocess.run([tool, str(seconds), stamps], cwd=workdir, env=env, check=True,
                         capture_output=True, text=True, timeout=seconds + 60).stdout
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


def testsprite2_cpu(screen, seconds, vsync):
    args = [TESTSPRITE2, "--geometry", "640x480"] + (["--vsync"] if vsync else [])
    env = {"PATH": os.environ["PATH"], **screen.env()}
    proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            cwd=os.path.dirname(TESTSPRITE2))
    time.sleep(1)
    start = process_cpu_seconds(proc.pid)
    time.sleep(seconds)
    used = process_cpu_seconds(proc.pid) - start
    proc.kill()
    proc.wait()
    return used / seconds


def cpu_model():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return platform.processor()


def main(build, data):
    tool = os.path.join(build, "tools", "frame_pacing", "frame_pacing")
    rows = []

    def row(figure, value, limit, goal_ratio, note=""):
        ratio = value / limit
        rows.append((figure, value, limit, ratio, "yes" if ratio <= goal_ratio else "NO", note))

    frame_ms, frame_cpu_ms = benchmark_ms(os.path.join(data, "frame.json"), "BM_RenderAndPresentFrame")
    copy_ms, copy_cpu_ms = benchmark_ms(os.path.join(data, "frame.json"), "BM_MemcpyOneFrame")
    row("frame: RenderFrame+PresentFrame vs memcpy of a frame (ms)", frame_ms, copy_ms, 3,
        f"cpu {frame_cpu_ms:.3f} vs {copy_cpu_ms:.3f}")
    row("frame: RenderFrame+PresentFrame vs 1% of 16.67 ms (ms)", frame_ms, FRAME_BUDGET_MS / 100, 1)

    screen = Screen()
    try:
        with tempfile.TemporaryDirectory() as work:
            for label, env in (("default renderer", None), ("software renderer", SOFTWARE_RENDERER)):
                report, frames, _ = run_pacing_tool(tool, screen, PACING_SECONDS, work, env)
                mean_ms, p99_ms, missing = pacing(frames)
                row(f"pacing, {label}: |mean period - 16.667| (ms)", abs(mean_ms - FRAME_BUDGET_MS), 0.01, 1,
                    f"mean {mean_ms:.4f} ms over {len(frames)} frames")
                row(f"pacing, {label}: p99 lateness vs schedule (ms)", p99_ms, 1.0, 1)
                row(f"pacing, {label}: frames missing", missing, 1, 0)
                row(f"CPU, {label}: process CPU over {PACING_SECONDS} s (share of a core)",
                    report["cpu_seconds"] / report["wall_seconds"], 0.03, 1)
            if os.path.exists(TESTSPRITE2):
                for vsync in (True, False):
                    share = testsprite2_cpu(screen, PACING_SECONDS, vsync)
                    row(f"CPU, SDL testsprite2 {'--vsync' if vsync else 'uncapped'} (share of a core)",
                        share, 0.03, 1, "comparison, not ours")

            startups = {}
            rss = {}
            bgm = os.path.join(work, "bgm.mp3")
            for renderer, env in (("default renderer", None), ("software renderer", SOFTWARE_RENDERER)):
                if os.path.exists(bgm):
                    os.remove(bgm)
                for music in (None, os.path.join(data, "bgm-10mb.mp3")):
                    if music:
                        shutil.copy(music, bgm)
                    runs = [run_pacing_tool(tool, screen, 1, work, env) for _ in range(STARTUP_RUNS)]
                    startups[renderer, music is not None] = statistics.median(r[2] for r in runs)
                    rss[renderer, music is not None] = max(r[0]["max_rss_kb"] for r in runs)
            read_started = time.perf_counter()
            with open(bgm, "rb") as f:
                size = len(f.read())
            read_ms = (time.perf_counter() - read_started) * 1000
    finally:
        screen.close()

    for renderer in ("default renderer", "software renderer"):
        row(f"start-up to first rendered frame, {renderer}, no music (ms)", startups[renderer, False], 100, 1,
            f"median of {STARTUP_RUNS}")
        row(f"start-up, {renderer}: added by a 10 MB bgm.mp3 vs reading it (ms)",
            startups[renderer, True] - startups[renderer, False], read_ms, 1.5,
            f"{size / 1e6:.1f} MB read in {read_ms:.2f} ms (cached)")
        row(f"peak resident, {renderer}, 10 MB bgm.mp3 (MB)", rss[renderer, True] / 1024, 40, 1,
            f"no music: {rss[renderer, False] / 1024:.1f} MB")

    mix_ms, mix_cpu_ms = benchmark_ms(os.path.join(data, "mixer.json"), "BM_MixOneSecond")
    row("audio: mixing 1 s of output (MP3 music + landing) vs 1 s (ms)", mix_ms, 1000, 1,
        f"cpu {mix_cpu_ms:.2f} ms")
    latency = dict(line.split() for line in open(os.path.join(data, "latency.txt")))
    row("audio: PlayLandingSound to first sample out of the mixer, max (ms)",
        float(latency["landing_latency_max_ms"]), 25, 1, f"median {float(latency['landing_latency_median_ms']):.2f} ms")

    with open("/proc/loadavg") as f:
        load = f.read().split()[0]
    print(f"machine: {os.cpu_count()} cpus, {cpu_model()}, load average {load} at the end")
    print(f"{'figure':<72} {'value':>10} {'limit':>10} {'ratio':>8}  met  note")
    for figure, value, limit, ratio, met, note in rows:
        print(f"{figure:<72} {value:>10.3f} {limit:>10.3f} {ratio:>8.3f}  {met:<4} {note}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
