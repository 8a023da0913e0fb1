"""The table of figures beside their limits that bench/measure_linux.py
and bench/measure_windows.py print, and the measures both take of a running
program: frame pacing against the 60 Hz schedule, a process's CPU time, the
machine it ran on."""

import os
import platform

FRAME_BUDGET_MS = 1000 / 60
PERIOD_NS = 1e9 / 60
SETTLE_FRAMES = 60  # the first second may catch up the start-up; pacing is judged after it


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


def cpu_model():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return platform.processor()


def load_average():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


class FigureTable:
    """Rows of a figure, its value, its limit, their ratio and whether the
    ratio meets the goal, with a note."""

    def __init__(self):
        self.rows = []

    def row(self, figure, value, limit, goal_ratio, note=""):
        if limit:
            ratio = value / limit
        else:  # a goal of none at all
            ratio = 0.0 if value == 0 else float("inf")
        self.rows.append((figure, value, limit, ratio, "yes" if ratio <= goal_ratio else "NO", note))

    def print(self, heading, width):
        print(heading)
        print(f"{'figure':<{width}} {'value':>10} {'limit':>10} {'ratio':>8}  met  note")
        for figure, value, limit, ratio, met, note in self.rows:
            print(f"{figure:<{width}} {value:>10.3f} {limit:>10.3f} {ratio:>8.3f}  {met:<4} {note}")
