"""The real-program figures of bench/run-all.sh (CPU walking and standing
with sound and music above the loop's floor, on X and on Wayland; CPU,
resident size and pacing at every screen size with and without a window
manager, beside SDL's own testsprite2; start-up and memory with a large
music file) on private Xvfb screens, and the one table of every figure
beside its limit. Called by run-all.sh with the build and data directories."""

import json
import os
import platform
import re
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
from wine_env import wine_env  # noqa: E402
from sound_server import PipeWireServer, SoundServer  # noqa: E402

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


def load_average():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def sound_rows(tool, build, row, data, work):
    servers = []
    try:
        servers.append(SoundServer(os.path.join(work, "sound-server")))
        servers.append(PipeWireServer(os.path.join(work, "pipewire")))
        sound_cpu_rows(tool, build, row, data, work, servers)
    finally:
        for server in servers:
            server.close()


def print_table(rows, load_at_start):
    print(f"machine: {os.cpu_count()} cpus, {cpu_model()}, load average {load_at_start} at the start, "
          f"{load_average()} at the end")
    print(f"{'figure':<72} {'value':>10} {'limit':>10} {'ratio':>8}  met  note")
    for figure, value, limit, ratio, met, note in rows:
        print(f"{figure:<72} {value:>10.3f} {limit:>10.3f} {ratio:>8.3f}  {met:<4} {note}")


def main(build, data, only_sound_rows=False):
    tool = os.path.join(build, "tools", "frame_pacing", "frame_pacing")
    rows = []
    load_at_start = load_average()

    def row(figure, value, limit, goal_ratio, note=""):
        ratio = value / limit
        rows.append((figure, value, limit, ratio, "yes" if ratio <= goal_ratio else "NO", note))

    if only_sound_rows:
        with tempfile.TemporaryDirectory() as work:
            sound_rows(tool, build, row, data, work)
        print_table(rows, load_at_start)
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
        window_image_rows(build, row, work, floor)
        startup_rows(tool, row, data, work)

    mix_ms, mix_cpu_ms = benchmark_ms(os.path.join(data, "mixer.json"), "BM_MixOneSecond")
    row("audio: mixing 1 s of output (MP3 music + landing) vs 1 s (ms)", mix_ms, 1000, 1,
        f"cpu {mix_cpu_ms:.2f} ms")
    latency = dict(line.split() for line in open(os.path.join(data, "latency.txt")))
    row("audio: PlayLandingSound to first sample out of the mixer, max (ms)",
        float(latency["landing_latency_max_ms"]), 25, 1, f"median {float(latency['landing_latency_median_ms']):.2f} ms")

    print_table(rows, load_at_start)


# --- The Windows build under Wine (bench/run-windows.sh) ---

WINE_PACING_SECONDS = 10
WINE_CPU_SETTLE_SECONDS = 2   # start-up and the first catch-up are left out of the CPU window
WINE_STARTUP_RUNS = 5
WINE_POLL_SECONDS = 0.1
# The null sink is recorded while the sound soak runs, at the rate it runs.
RECORD_RATE = 44100
RECORD_CHANNELS = 2
RECORD_LATENCY_MS = 10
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


def windows_main(build, data):
    pacing_tool = os.path.join(build, "tools", "frame_pacing_windows", "frame_pacing_windows.exe")
    reference_pacing_tool = os.path.join(build, "tools", "frame_pacing_windows",
                                         "frame_pacing_windows_d3dx_reference.exe")
    game = os.path.join(build, "sprite-demo.exe")
    timer_tool = os.path.join(build, "bench", "windows", "timer_granularity.exe")
    default_period_tool = os.path.join(build, "tools", "frame_pacing_windows",
                                       "frame_pacing_windows_default_period.exe")
    bare_loop = os.path.join(build, "bench", "windows", "bare_present_loop.exe")
    latency_tool = os.path.join(build, "bench", "windows", "landing_latency_windows.exe")
    rows = []

    def row(figure, value, limit, goal_ratio, note=""):
        if limit:
            ratio = value / limit
        else:  # a goal of none at all
            ratio = 0.0 if value == 0 else float("inf")
        rows.append((figure, value, limit, ratio, "yes" if ratio <= goal_ratio else "NO", note))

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
    recorder = subprocess.Popen(["parec", "--device=nothing.monitor", f"--latency-msec={RECORD_LATENCY_MS}",
                                 "--format=s16le", f"--rate={RECORD_RATE}", f"--channels={RECORD_CHANNELS}",
                                 "--raw", recording])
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
    print(f"Windows build under {subprocess.run(['wine', '--version'], capture_output=True, text=True).stdout.strip()}"
          f": {os.cpu_count()} cpus, {cpu_model()}, load average {load} at the end")
    print(f"{'figure':<96} {'value':>10} {'limit':>10} {'ratio':>8}  met  note")
    for figure, value, limit, ratio, met, note in rows:
        print(f"{figure:<96} {value:>10.3f} {limit:>10.3f} {ratio:>8.3f}  {met:<4} {note}")


if __name__ == "__main__":
    if sys.argv[1] == "--windows":
        # Every Wine program of the run plays into a sound server of its own
        # that plays into nothing at the real pace (PULSE_SERVER reaches
        # Wine's sessions and the recorder through the environment).
        sound_server = SoundServer(os.path.join(sys.argv[3], "sound-server"))
        os.environ["PULSE_SERVER"] = sound_server.address
        try:
            windows_main(sys.argv[2], sys.argv[3])
        finally:
            sound_server.kill()
    elif sys.argv[1] == "--window-image":
        # That one comparison alone: report_table.py --window-image BUILD_DIR
        def print_row(figure, value, limit, goal_ratio, note=""):
            print(f"{figure}: {value:.3f} vs {limit:.3f} (ratio {value / limit:.3f}); {note}")
        with tempfile.TemporaryDirectory() as work:
            build = os.path.abspath(sys.argv[2])
            window_image_rows(build, print_row, work, sleep_loop_floor(build))
    else:
        # --sound-cpu-only: the rows with sound and music alone, for a quick run.
        main(sys.argv[1], sys.argv[2], "--sound-cpu-only" in sys.argv[3:])
