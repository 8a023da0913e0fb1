"""The Linux build's real-program figures of bench/run-all.sh on private
Xvfb screens: CPU walking and standing with sound and music above the loop's
floor, on X and on Wayland, through PulseAudio and through PipeWire; CPU,
resident size and pacing at every screen size with and without a window
manager, beside SDL's own testsprite2; the resident size on Wayland beside
X's at the same screen size; the X11 image against SDL's window surface;
start-up and memory with a large music file; and the in-process benchmarks'
results, all in one table of each figure beside its limit
(bench/figure_table.py).

usage: measure_linux.py BUILD_DIR DATA_DIR [--sound-cpu-only]
       measure_linux.py --window-image BUILD_DIR
       measure_linux.py --wayland-memory BUILD_DIR"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from compositor import Compositor  # noqa: E402
from screen import Screen  # noqa: E402
from sound_server import PipeWireServer, SoundServer  # noqa: E402
from figure_table import (FRAME_BUDGET_MS, FigureTable, cpu_model, load_average, pacing,  # noqa: E402
                          process_cpu_seconds)

PACING_SECONDS = 10
STARTUP_RUNS = 5
TESTSPRITE2 = "/usr/libexec/installed-tests/SDL2/testsprite2"


def benchmark_ms(path, name, statistic="median"):
    with open(path) as f:
        for run in json.load(f)["benchmarks"]:
            if run["run_name"] == name and run.get("aggregate_name") == statistic:
                scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0}[run["time_unit"]]
                return run["real_time"] * scale, run["cpu_time"] * scale
    raise KeyError(name)


def run_pacing_tool(tool, screen, seconds, workdir, while_running=None, extra_env=None):
    """Runs the real game; returns its report, the frame times and start-up ms.
    while_running(pid, stop_event) runs beside it, e.g. to press keys.
    extra_env is laid over the environment (a value of None leaves that
    variable out)."""
    stamps = os.path.join(workdir, "frames.txt")
    env = {"PATH": os.environ["PATH"], "SDL_AUDIODRIVER": "dummy", **screen.env(), **(extra_env or {})}
    env = {k: v for k, v in env.items() if v is not None}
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


def hold_keys_in_turn(screen, pid, stop):
    """Holds Right and Left in turn on a screen whose keys already reach the
    game (a compositor's window under the pointer)."""
    env = {**os.environ, **screen.env()}
    leg = 0
    while not stop.is_set():
        key = ("Right", "Left")[leg % 2]
        subprocess.run(["xdotool", "keydown", key], env=env, capture_output=True)
        stop.wait(WALK_LEG_SECONDS)
        subprocess.run(["xdotool", "keyup", key], env=env, capture_output=True)
        leg += 1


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
    hold_keys_in_turn(screen, pid, stop)


def sleep_loop_floor(build):
    """Share of a core used by the loop's 1 ms sleeps and clock readings
    alone: the floor under every CPU figure of the real game."""
    tool = os.path.join(build, "bench", "sleep_loop_floor")
    out = subprocess.run([tool, str(PACING_SECONDS)], check=True, capture_output=True, text=True).stdout
    return 100 * float(dict(line.split() for line in out.splitlines())["cpu_share"])


# --- CPU as players run the game: its sound through a sound server (the
# tests' private null sink, which plays at the real pace, of PulseAudio and
# of PipeWire's PulseAudio service, each screen through both in turn) and a
# bgm.mp3 playing, each figure the game's cost above the loop's floor
# measured beside it, at the same time: the floor alone moves by more than
# the game's own cost from one hour to the next. ---

SOUND_SCREENS = [  # (width, height, window manager) on X
    (640, 480, True), (640, 480, False), (1920, 1080, True), (1920, 1080, False), (2560, 1440, True),
    (2560, 1440, False),
]
WAYLAND_SCREENS = [(640, 480), (1920, 1080), (2560, 1440)]
ABOVE_FLOOR_LIMIT = 1.0  # points of a core, walking with music


def beside_the_floor(build, measure):
    """Runs measure() with the floor's loop running beside it over the same
    seconds; returns measure()'s result and the floor's share of a core."""
    tool = os.path.join(build, "bench", "sleep_loop_floor")
    floor = subprocess.Popen([tool, str(PACING_SECONDS)], stdout=subprocess.PIPE, text=True)
    try:
        result = measure()
    finally:
        out, _ = floor.communicate(timeout=PACING_SECONDS + 60)
    return result, 100 * float(dict(line.split() for line in out.splitlines())["cpu_share"])


def sound_cpu_rows(tool, build, row, data, work, servers):
    """Walking and standing with music and sound at each screen of
    SOUND_SCREENS on X and WAYLAND_SCREENS under weston, through each of
    `servers` in turn: the game's share of a core above the floor's, both
    measured at once."""
    shutil.copy(os.path.join(data, "tone.mp3"), os.path.join(work, "bgm.mp3"))
    played = []

    def measured(screen, walker, env, server):
        sound_env = {"SDL_AUDIODRIVER": "pulseaudio", "PULSE_SERVER": server.address}

        def run(walking):
            def helper(s, pid, stop):
                # Asked once the music has had time to start.
                stop.wait(2)
                played.append(server.playing())
                if walking:
                    walker(s, pid, stop)
            report, _, _ = run_pacing_tool(tool, screen, PACING_SECONDS, work, helper, {**sound_env, **env})
            return 100 * report["cpu_seconds"] / report["wall_seconds"]
        return [beside_the_floor(build, lambda: run(walking)) for walking in (True, False)]

    def report_rows(label, runs, server):
        (walking, walking_floor), (standing, standing_floor) = runs
        row(f"CPU above the floor, {label}, {server.name}, walking, sound and music (points of a core)",
            walking - walking_floor, ABOVE_FLOOR_LIMIT, 1, f"game {walking:.1f}%, floor beside it {walking_floor:.1f}%")
        row(f"CPU above the floor, {label}, {server.name}, standing, sound and music (points of a core)",
            standing - standing_floor, ABOVE_FLOOR_LIMIT, 1,
            f"game {standing:.1f}%, floor beside it {standing_floor:.1f}%")

    for width, height, window_manager in SOUND_SCREENS:
        screen = Screen(width, height, window_manager=window_manager)
        try:
            runs = [measured(screen, walk_back_and_forth, {}, server) for server in servers]
        finally:
            screen.close()
        for server, server_runs in zip(servers, runs):
            report_rows(f"X {screen_label(width, height, window_manager)}", server_runs, server)
    for width, height in WAYLAND_SCREENS:
        screen = Screen(width, height)
        compositor = None
        try:
            compositor = Compositor(screen)
            env = {**compositor.env(), "SDL_VIDEODRIVER": "wayland"}
            runs = [measured(screen, hold_keys_in_turn, env, server) for server in servers]
        finally:
            if compositor:
                compositor.close()
            screen.close()
        for server, server_runs in zip(servers, runs):
            report_rows(f"Wayland (weston) {width}x{height}", server_runs, server)
    os.remove(os.path.join(work, "bgm.mp3"))
    if not all(played):
        row("runs in which the music reached the sound server (of all)", played.count(True), len(played), 1)


def screen_size_rows(tool, row, work, floor):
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
        row(f"CPU {label}, standing (% of a core)", standing_cpu, STANDING_CPU_LIMIT, 1,
            f"the loop's 1 ms sleeps alone: {floor:.1f}%")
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


# --- The SDL host's X11 shared-memory image against SDL's own window
# surface (which shares memory with the server too, but waits for it on every
# update): the same game walking, both in the same run, turn about. ---

WINDOW_IMAGE_SCREENS = ((640, 480), (1920, 1080))
WINDOW_IMAGE_TRIALS = 3  # of each, alternating, so that a change in the machine's load meets both


def window_image_rows(build, row, work, floor):
    image_tool = os.path.join(build, "tools", "frame_pacing", "frame_pacing")
    surface_tool = os.path.join(build, "tools", "frame_pacing", "frame_pacing_window_surface")
    for width, height in WINDOW_IMAGE_SCREENS:
        label = screen_label(width, height, True)
        shares = {image_tool: [], surface_tool: []}
        screen = Screen(width, height, window_manager=True)
        try:
            for _ in range(WINDOW_IMAGE_TRIALS):
                for tool in (image_tool, surface_tool):
                    walking, _, _ = run_pacing_tool(tool, screen, PACING_SECONDS, work, walk_back_and_forth)
                    shares[tool].append(100 * walking["cpu_seconds"] / walking["wall_seconds"] - floor)
        finally:
            screen.close()
        image, surface = (statistics.median(shares[t]) for t in (image_tool, surface_tool))
        spread = max(max(v) - min(v) for v in shares.values())
        row(f"CPU {label} walking above the loop's floor: X11 image vs SDL's window surface (% of a core)",
            image, surface, 1,
            f"medians of {WINDOW_IMAGE_TRIALS} x {PACING_SECONDS} s each, turn about; widest spread of one kind "
            f"{spread:.2f}; floor {floor:.2f}%; image {', '.join(f'{v:.2f}' for v in shares[image_tool])}; "
            f"surface {', '.join(f'{v:.2f}' for v in shares[surface_tool])}")


# --- Resident size on Wayland beside X's at the same screen size, turn about
# on one screen each trial: the game on weston (nested on the screen) and on
# the X screen itself, without a window manager. ---

WAYLAND_MEMORY_TRIALS = 2
WAYLAND_MEMORY_SECONDS = 3
WAYLAND_MEMORY_ALLOWANCE_MB = 10  # Wayland at most this much above X


def wayland_memory_rows(tool, row, work):
    for width, height in WAYLAND_SCREENS:
        peaks = {"X": [], "Wayland": []}
        for _ in range(WAYLAND_MEMORY_TRIALS):
            screen = Screen(width, height)
            compositor = None
            try:
                report, _, _ = run_pacing_tool(tool, screen, WAYLAND_MEMORY_SECONDS, work)
                peaks["X"].append(report["max_rss_kb"] / 1024)
                compositor = Compositor(screen)
                report, _, _ = run_pacing_tool(tool, screen, WAYLAND_MEMORY_SECONDS, work,
                                               extra_env={**compositor.env(), "SDL_VIDEODRIVER": "wayland"})
                peaks["Wayland"].append(report["max_rss_kb"] / 1024)
            finally:
                if compositor:
                    compositor.close()
                screen.close()
        on_x, on_wayland = max(peaks["X"]), max(peaks["Wayland"])
        row(f"peak resident on Wayland (weston) vs X (no WM) + {WAYLAND_MEMORY_ALLOWANCE_MB} MB, {width}x{height} (MB)",
            on_wayland, on_x + WAYLAND_MEMORY_ALLOWANCE_MB, 1,
            f"X {on_x:.1f} MB; most of {WAYLAND_MEMORY_TRIALS} trials, turn about")


# --- Start-up, with and without a 10 MB bgm.mp3, beside one plain read() of
# that file into a fresh buffer. ---

# One os.read of the whole file, the first large allocation of a fresh
# interpreter: a buffer as fresh as the game's, whose pages are first
# touched by the read. (Read again in the same process, the buffer comes from
# memory freed by the read before, already mapped: several times faster, and
# not what a starting game has.)
FRESH_READ = """
import os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY)
size = os.fstat(fd).st_size
started = time.perf_counter()
data = os.read(fd, size)
print((time.perf_counter() - started) * 1000, len(data))
"""


def plain_read_ms(path):
    """One plain read() of the whole (cached) file into a fresh buffer, each
    in a fresh process; median of STARTUP_RUNS."""
    times = []
    for _ in range(STARTUP_RUNS):
        out = subprocess.run([sys.executable, "-c", FRESH_READ, path], check=True, capture_output=True,
                             text=True).stdout.split()
        times.append(float(out[0]))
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
        read_ms, 1.5, f"{size / 1e6:.1f} MB read() into a fresh buffer, in a fresh process, in {read_ms:.2f} ms "
                      f"(file cached)")
    row("peak resident, 10 MB bgm.mp3 (MB)", rss[True] / 1024, 40, 1, f"no music: {rss[False] / 1024:.1f} MB")


def sound_rows(tool, build, row, data, work):
    servers = []
    try:
        servers.append(SoundServer(os.path.join(work, "sound-server")))
        servers.append(PipeWireServer(os.path.join(work, "pipewire")))
        sound_cpu_rows(tool, build, row, data, work, servers)
    finally:
        for server in servers:
            server.close()


def main(build, data, only_sound_rows=False):
    tool = os.path.join(build, "tools", "frame_pacing", "frame_pacing")
    table = FigureTable()
    row = table.row
    load_at_start = load_average()

    def print_table():
        table.print(f"machine: {os.cpu_count()} cpus, {cpu_model()}, load average {load_at_start} at the start, "
                    f"{load_average()} at the end", 72)

    if only_sound_rows:
        with tempfile.TemporaryDirectory() as work:
            sound_rows(tool, build, row, data, work)
        print_table()
        return

    frames = os.path.join(data, "frame.json")
    changed_ms, changed_cpu_ms = benchmark_ms(frames, "BM_FrameWhereItChanged")
    whole_ms, whole_cpu_ms = benchmark_ms(frames, "BM_FrameComposedWhole")
    copy_ms, copy_cpu_ms = benchmark_ms(frames, "BM_MemcpyOneFrame")
    row("frame composed whole: RenderFrame+PresentFrame vs 1% of 16.67 ms (ms)", whole_ms, FRAME_BUDGET_MS / 100, 1,
        f"cpu {whole_cpu_ms:.3f}; memcpy of a frame {copy_ms:.3f} ({whole_ms / copy_ms:.1f}x)")
    row("frame drawn where it changed (jumping, moving) vs 1/10 of the whole (ms)", changed_ms, whole_ms / 10, 1,
        f"cpu {changed_cpu_ms:.4f}")

    with tempfile.TemporaryDirectory() as work:
        floor = sleep_loop_floor(build)
        sound_rows(tool, build, row, data, work)
        screen_size_rows(tool, row, work, floor)
        wayland_memory_rows(tool, row, work)
        window_image_rows(build, row, work, floor)
        startup_rows(tool, row, data, work)

    mix_ms, mix_cpu_ms = benchmark_ms(os.path.join(data, "mixer.json"), "BM_MixOneSecond")
    row("audio: mixing 1 s of output (MP3 music + landing) vs 1 s (ms)", mix_ms, 1000, 1,
        f"cpu {mix_cpu_ms:.2f} ms")
    latency = dict(line.split() for line in open(os.path.join(data, "latency.txt")))
    row("audio: PlayLandingSound to first sample out of the mixer, max (ms)",
        float(latency["landing_latency_max_ms"]), 25, 1, f"median {float(latency['landing_latency_median_ms']):.2f} ms")

    print_table()


def print_plain_row(figure, value, limit, goal_ratio, note=""):
    print(f"{figure}: {value:.3f} vs {limit:.3f} (ratio {value / limit:.3f}); {note}")


if __name__ == "__main__":
    if sys.argv[1] == "--wayland-memory":
        # That comparison alone: measure_linux.py --wayland-memory BUILD_DIR
        with tempfile.TemporaryDirectory() as work:
            wayland_memory_rows(os.path.join(os.path.abspath(sys.argv[2]), "tools", "frame_pacing", "frame_pacing"),
                                print_plain_row, work)
    elif sys.argv[1] == "--window-image":
        # That one comparison alone: measure_linux.py --window-image BUILD_DIR
        with tempfile.TemporaryDirectory() as work:
            build = os.path.abspath(sys.argv[2])
            window_image_rows(build, print_plain_row, work, sleep_loop_floor(build))
    else:
        # --sound-cpu-only: the rows with sound and music alone, for a quick run.
        main(sys.argv[1], sys.argv[2], "--sound-cpu-only" in sys.argv[3:])
