"""The one screen harness of the tests, for the Linux program and for Windows
programs under Wine: a private Xvfb screen of a given size, its desktop a
colour the game never shows, with or without a window manager (Debian's
openbox, or any of WINDOW_MANAGERS by name); a program started on it in a
working directory of its own; reading the screen, pressing keys, and seeing
how the program ends. What the game must show (the background's rows and colours, the
player's own colours) is read from the asset sources in assets/, never
copied here.

As a command, it runs one Windows program under Wine on a private 640 x 480
screen and exits with the program's exit code:
    python3 screen.py run-under-wine PREFIX_DIR PROGRAM [ARGUMENT...]"""

import contextlib
import functools
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The Wine environment is wine_env.py's; these two are used through here too.
from wine_env import end_session as end_wine_session, wine_env  # noqa: F401

REPO = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCREEN_W, SCREEN_H = 640, 480
BLACK = (0, 0, 0)
# The root window's colour on every screen: where it shows, the desktop shows.
DESKTOP = (255, 0, 255)


# ---- What the assets say the screen shows ------------------------------------

def _asset_source(name):
    with open(os.path.join(REPO, "assets", name)) as f:
        return re.sub(r"//[^\n]*", "", f.read())


def _table(source, name):
    """The body of `constexpr ... name[...] = { ... };`."""
    found = re.search(r"\b" + name + r"\s*\[[^\]]*\]\s*=\s*\{(.*?)\n\};", source, re.S)
    if not found:
        raise ValueError(f"no table {name} in the asset sources")
    return found.group(1)


class Background:
    """The background frames as assets/background_rows.h describes them:
    which image rows each band covers, what fills it, and the colour of every
    uniform fill in frame A and in frame B."""

    # The play field's place on the 640 x 480 frame.
    SCREEN_X, SCREEN_Y = 64, 32
    WIDTH, HEIGHT = 512, 448
    # The mask strips cover the frame outside these rows.
    PLAYFIELD_TOP, PLAYFIELD_BOTTOM = 16, 464
    UNIFORM_FILLS = ("Black", "DeepBlue", "Stripe", "LightStripe")

    def __init__(self):
        source = _asset_source("background_rows.h")
        indices = dict((name, int(value)) for name, value in
                       re.findall(r"\b(kIndex\w+)\s*=\s*(\d+)", source))
        colours = [tuple(int(c) for c in rgb) for rgb in
                   re.findall(r"\{\s*(\d+),\s*(\d+),\s*(\d+)\s*\}", _table(source, "kBackgroundColours"))]
        self.bands = [(int(first), int(last), fill) for first, last, fill in
                      re.findall(r"\{\s*(\d+),\s*(\d+),\s*RowFill::(\w+)\s*\}", _table(source, "kBackgroundBands"))]
        stripes = re.findall(r"\{\s*RowFill::(\w+),\s*(kIndex\w+),\s*(kIndex\w+)\s*\}",
                             _table(source, "kStripeColours"))
        self.colours = {  # fill -> (frame A, frame B)
            "Black": (colours[indices["kIndexBlack"]],) * 2,
            "DeepBlue": (colours[indices["kIndexDeepBlue"]],) * 2,
        }
        for fill, a, b in stripes:
            self.colours[fill] = (colours[indices[a]], colours[indices[b]])
        self._check()

    def _check(self):
        """Refuses a reading that would make the checks built on it vacuous."""
        rows = 0
        for first, last, fill in self.bands:
            if first != rows or last < first:
                raise ValueError(f"background band {first}-{last} does not follow row {rows - 1}")
            rows = last + 1
        if rows != self.HEIGHT or set(self.UNIFORM_FILLS) - set(self.colours):
            raise ValueError("the background's bands or stripe colours could not be read")
        if not any(a != b for a, b in self.colours.values()):
            raise ValueError("no stripe differs between the background frames")

    def fill_colour(self, fill, frame):
        """The colour of a uniform fill in frame "A" or "B"."""
        return self.colours[fill][0 if frame == "A" else 1]

    @property
    def deep_blue(self):
        return self.fill_colour("DeepBlue", "A")

    def uniform_rows(self, inner_only):
        """(screen y, fill) of every row of a uniform band inside the play
        field; with inner_only, the first and last row of each band are left
        out (where a renderer that samples between texels blends a row with
        its neighbour)."""
        rows = []
        for first, last, fill in self.bands:
            if fill not in self.UNIFORM_FILLS:
                continue
            if inner_only:
                first, last = first + 1, last - 1
            for image_row in range(first, last + 1):
                y = self.SCREEN_Y + image_row
                if self.PLAYFIELD_TOP <= y < self.PLAYFIELD_BOTTOM:
                    rows.append((y, fill))
        return rows

    def stripe_row(self):
        """The screen y of the first row whose colour tells the frames apart."""
        return next(y for y, fill in self.uniform_rows(False) if len(set(self.colours[fill])) == 2)

    def frame_shown(self, picture, x0, x1, fuzz=0.0, inner_only=False):
        """"A" or "B" when every uniform row of the background, columns
        [x0, x1), shows that frame's colours (within `fuzz` percent), else
        None (another picture, or the moment of a swap)."""
        candidates = {"A", "B"}
        for y, fill in self.uniform_rows(inner_only):
            candidates = {frame for frame in candidates
                          if picture.region_is(self.fill_colour(fill, frame), x0, y, x1, y + 1, fuzz)}
            if not candidates:
                return None
        return candidates.pop() if len(candidates) == 1 else None


@functools.lru_cache(maxsize=None)
def background():
    return Background()


@functools.lru_cache(maxsize=None)
def art_colour(letter):
    """The colour of a letter of the pixel-art palette (assets/sprite_sheet_layout.h)."""
    for found, r, g, b in re.findall(r"\{\s*'(.)',\s*\{\s*(\d+),\s*(\d+),\s*(\d+)\s*\}\s*\}",
                                     _table(_asset_source("sprite_sheet_layout.h"), "kArtPalette")):
        if found == letter:
            return int(r), int(g), int(b)
    raise ValueError(f"no art colour {letter!r}")


def game_colours():
    """Every colour of the background's and the sprite sheet's palettes."""
    tables = (_table(_asset_source("background_rows.h"), "kBackgroundColours"),
              _table(_asset_source("sprite_sheet_layout.h"), "kArtPalette"))
    return {tuple(int(c) for c in rgb) for table in tables
            for rgb in re.findall(r"\{\s*(\d+),\s*(\d+),\s*(\d+)\s*\}", table)}


# ---- The screen ---------------------------------------------------------------

# The window managers a screen can run, as a player's session starts them,
# each in a home of its own (so no configuration of the machine's user
# counts). xfwm4 reads its settings through a session bus, which an Xfce
# session always has.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "metacity": ["metacity", "--sm-disable", "--no-composite"],
    "icewm": ["icewm"],
    "i3": ["i3"],
    "xfwm4": ["dbus-run-session", "xfwm4", "--compositor=off", "--sm-client-disable"],
    "twm": ["twm"],
}
# The configuration a manager's home gets: Debian's default, with a line
# dropped or added, as a player has it once past the first start. i3's
# default offers to write a configuration in a dialog that takes the
# keyboard; twm's has the person place every new window with the mouse.
WINDOW_MANAGER_HOMES = {
    "i3": (".config/i3/config", "/etc/i3/config",
           lambda lines: [line for line in lines if line.strip() != "exec i3-config-wizard"]),
    "twm": (".twmrc", "/etc/X11/twm/system.twmrc", lambda lines: lines + ["RandomPlacement\n"]),
}

def _close(a, b, fuzz):
    """Whether two colours are within `fuzz` percent of each other, measured as
    ImageMagick's -fuzz does: the distance in RGB space against fuzz percent of
    the channel range, for all three channels."""
    limit = (fuzz / 100.0 * 255) ** 2 * 3
    return sum((p - q) ** 2 for p, q in zip(a, b)) <= limit


class Screen:
    """One Xvfb display of its own, width x height x 24, its desktop DESKTOP,
    and optionally a window manager managing it: True for openbox, or a name
    of WINDOW_MANAGERS."""

    ATTEMPTS = 4
    WM_READY_SECONDS = 30
    PROBE_SECONDS = 2

    def __init__(self, width=SCREEN_W, height=SCREEN_H, window_manager=False, server_args=()):
        self.width, self.height = width, height
        self.server_args = list(server_args)
        self.window_manager = None
        self.home = None
        assert DESKTOP not in game_colours(), f"the desktop's colour {DESKTOP} is one the game shows"
        # Display numbers come from this process's id, not from the first
        # free one: a number just freed by a server of a parallel test that
        # is still shutting down would be taken at once, and that server's
        # clean-up removes the new one's socket. A number in use makes Xvfb
        # exit at once; then the next is tried.
        for attempt in range(self.ATTEMPTS):
            number = 1000 + (os.getpid() % 14000) * self.ATTEMPTS + attempt
            if self._start(number) and self._answers():
                try:
                    self._paint_desktop()
                    if window_manager:
                        self._start_window_manager("openbox" if window_manager is True else window_manager)
                except BaseException:
                    self.close()
                    raise
                return
            self.close()
        raise RuntimeError(f"no Xvfb display could be started in {self.ATTEMPTS} attempts")

    def _paint_desktop(self):
        subprocess.run(["xsetroot", "-solid", "#%02x%02x%02x" % DESKTOP], env={**os.environ, **self.env()},
                       check=True, capture_output=True, timeout=20)

    def _start_window_manager(self, name):
        """Starts the window manager `name` and waits until it manages a probe
        window (it puts the window into a frame of its own), so that the
        program meets a running window manager from its first call: a window
        mapped while the manager is still starting may never be managed, so a
        probe that stays unframed is made again."""
        self.home = tempfile.mkdtemp(prefix="sprite-demo-wm-home-")
        if name in WINDOW_MANAGER_HOMES:
            path, default, edit = WINDOW_MANAGER_HOMES[name]
            path = os.path.join(self.home, path)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(default) as f:
                lines = edit(f.readlines())
            with open(path, "w") as f:
                f.writelines(lines)
        # No accessibility bus for the GTK managers: nothing here reads it. A
        # runtime folder of its own, in its home: what the managers' sound
        # libraries make there (a PulseAudio client's folder) goes with it,
        # not into the temporary folder.
        runtime = os.path.join(self.home, "runtime")
        os.mkdir(runtime, 0o700)
        env = {**os.environ, **self.env(), "HOME": self.home, "XDG_RUNTIME_DIR": runtime, "NO_AT_BRIDGE": "1"}
        for variable in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(variable, None)
        # Its own process group: what it starts (a session bus and its
        # services, a panel) goes with it.
        self.window_manager = subprocess.Popen(WINDOW_MANAGERS[name], env=env, cwd=self.home,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                               start_new_session=True)
        deadline = time.monotonic() + self.WM_READY_SECONDS
        while time.monotonic() < deadline:
            if self.window_manager.poll() is not None:
                raise RuntimeError(f"{name} exited with {self.window_manager.returncode}")
            if self._probe_is_framed(env, min(self.PROBE_SECONDS, max(0.0, deadline - time.monotonic()))):
                return
        raise RuntimeError(f"{name} did not start managing windows")

    @staticmethod
    def _probe_is_framed(env, seconds):
        probe = subprocess.Popen(["xmessage", "-name", "wmprobe", "probe"], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            give_up = time.monotonic() + seconds
            while time.monotonic() < give_up:
                found = subprocess.run(["xdotool", "search", "--classname", "wmprobe"], env=env,
                                       capture_output=True, text=True).stdout.split()
                for window in found:
                    tree = subprocess.run(["xwininfo", "-children", "-id", window], env=env,
                                          capture_output=True, text=True).stdout
                    root = re.search(r"Root window id: (0x[0-9a-f]+)", tree)
                    parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree)
                    if root and parent and root.group(1) != parent.group(1):
                        return True
                time.sleep(0.05)
            return False
        finally:
            probe.kill()
            probe.wait()

    def _server_command(self, ready_fd):
        # -noreset: by default the server resets when its last client leaves
        # (a probe, a screenshot), and a program connecting during the reset
        # finds no display.
        return ["Xvfb", self.display, "-displayfd", str(ready_fd), "-screen", "0", f"{self.width}x{self.height}x24",
                "-nolisten", "tcp", "-noreset"] + self.server_args

    def _start(self, number):
        """Starts the X server on display `number`; True once it is ready."""
        read_end, write_end = os.pipe()
        self.display = f":{number}"
        self.process = subprocess.Popen(self._server_command(write_end), pass_fds=(write_end,),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        reported = b""
        deadline = time.monotonic() + 20
        try:
            while not reported.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
                if not ready:
                    return False
                chunk = os.read(read_end, 16)
                if not chunk:
                    return False  # exited: the number is taken
                reported += chunk
        finally:
            os.close(read_end)
        return True

    def _answers(self):
        probe = subprocess.run(["xdotool", "getdisplaygeometry"], env={**os.environ, **self.env()},
                               capture_output=True, timeout=20)
        return probe.returncode == 0

    def env(self):
        return {"DISPLAY": self.display}

    def capture(self):
        """The root window as a Picture."""
        ppm = subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8", "ppm:-"],
                             check=True, capture_output=True).stdout
        return Picture.from_ppm(ppm)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env={**os.environ, **self.env()},
                              check=True, capture_output=True, text=True).stdout

    def kill(self):
        """Ends the X server at once, as a crash would."""
        self.process.kill()
        self.process.wait(timeout=10)

    def close(self):
        if self.window_manager is not None:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.window_manager.pid, signal.SIGTERM)
            self.window_manager.wait(timeout=10)
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        if self.home:
            shutil.rmtree(self.home, ignore_errors=True)


class DummyXorgScreen(Screen):
    """A real X server, Xorg with Debian's dummy video driver, on a display of
    its own, as a monitor's: its desktop runs at width x height, and it also
    offers the modes of ALSO_OFFERED (640 x 480 among them), which a game may
    switch the monitor to. The server's files (configuration, log) live in a
    folder of its own."""

    # CEA's 1920 x 1080 and VGA's 640 x 480, as a monitor announces them.
    MODE_LINES = {
        (1920, 1080): "148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync",
        (640, 480): "25.18 640 656 752 800 480 490 492 525 -hsync -vsync",
    }
    ALSO_OFFERED = [(640, 480)]

    def __init__(self, width=1920, height=1080):
        self.folder = tempfile.mkdtemp(prefix="sprite-demo-xorg-")
        os.mkdir(os.path.join(self.folder, "conf.d"))
        modes = [(width, height)] + [m for m in self.ALSO_OFFERED if m != (width, height)]
        names = " ".join(f'"{w}x{h}"' for w, h in modes)
        lines = "".join(f'  Modeline "{w}x{h}" {self.MODE_LINES[(w, h)]}\n' for w, h in modes)
        with open(os.path.join(self.folder, "xorg.conf"), "w") as f:
            f.write('Section "ServerFlags"\n  Option "AutoAddDevices" "false"\n  Option "DontVTSwitch" "true"\n'
                    'EndSection\n'
                    'Section "Device"\n  Identifier "card"\n  Driver "dummy"\n  VideoRam 64000\nEndSection\n'
                    'Section "Monitor"\n  Identifier "monitor"\n  HorizSync 5.0 - 1000.0\n'
                    f'  VertRefresh 5.0 - 200.0\n{lines}EndSection\n'
                    'Section "Screen"\n  Identifier "screen"\n  Device "card"\n  Monitor "monitor"\n'
                    f'  DefaultDepth 24\n  SubSection "Display"\n    Depth 24\n    Modes {names}\n'
                    f'    Virtual {width} {height}\n  EndSubSection\nEndSection\n')
        try:
            super().__init__(width, height)
        except BaseException:
            shutil.rmtree(self.folder, ignore_errors=True)
            raise

    def _server_command(self, ready_fd):
        # The server binary itself, not Debian's wrapper, which lets only a
        # console's user start it. It shares the console's terminal rather
        # than taking one of its own, and switches none.
        return ["/usr/lib/xorg/Xorg", self.display, "-displayfd", str(ready_fd), "-config",
                os.path.join(self.folder, "xorg.conf"), "-configdir", os.path.join(self.folder, "conf.d"),
                "-logfile", os.path.join(self.folder, "xorg.log"), "-nolisten", "tcp", "-noreset", "-sharevts",
                "-novtswitch"]

    def modes(self):
        """(the current mode, every mode offered), each as "WIDTHxHEIGHT"."""
        listing = subprocess.run(["xrandr", "--query"], env={**os.environ, **self.env()}, check=True,
                                 capture_output=True, text=True).stdout
        offered = re.findall(r"^\s+(\d+x\d+)\s", listing, re.M)
        current = re.findall(r"^\s+(\d+x\d+)\s.*\*", listing, re.M)
        return (current[0] if current else None), offered

    def close(self):
        super().close()
        shutil.rmtree(self.folder, ignore_errors=True)


class Picture:
    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @staticmethod
    def from_ppm(ppm):
        # P6\n<w> <h>\n<max>\n<bytes>, whitespace-separated header fields.
        fields, pos = [], 0
        while len(fields) < 4:
            while ppm[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not ppm[pos:pos + 1].isspace():
                pos += 1
            fields.append(ppm[start:pos])
        pos += 1
        assert fields[0] == b"P6", fields[0]
        return Picture(int(fields[1]), int(fields[2]), ppm[pos:])

    def save(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height) + self.data)

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def region_is(self, color, x0, y0, x1, y1, fuzz=0.0):
        """Whether every pixel in [x0, x1) x [y0, y1) is `color` (within `fuzz`
        percent)."""
        want = bytes(color) * (x1 - x0)
        for y in range(y0, y1):
            row = self.row(y, x0, x1)
            if row == want:
                continue
            if fuzz == 0 or any(not _close(row[i:i + 3], color, fuzz) for i in range(0, len(row), 3)):
                return False
        return True

    def row(self, y, x0, x1):
        """The bytes of pixels [x0, x1) of row y."""
        return self.data[3 * (y * self.width + x0):3 * (y * self.width + x1)]

    def crop(self, x0, y0, x1, y1):
        """The part [x0, x1) x [y0, y1) as a picture of its own."""
        return Picture(x1 - x0, y1 - y0, b"".join(self.row(y, x0, x1) for y in range(y0, y1)))

    def bounding_box(self, colors, x0=0, y0=0, x1=SCREEN_W, y1=SCREEN_H):
        """(left, top, right, bottom) of the pixels of any of `colors`, or None."""
        wanted = {bytes(c) for c in colors}
        return self._box(lambda pixel: pixel in wanted, x0, y0, x1, y1)

    def foreign_box(self, color, x0, y0, x1, y1, fuzz=0.0):
        """(left, top, right, bottom) of the pixels in the region that are not
        `color` (within `fuzz` percent), or None: where something else was
        drawn."""
        return self._box(lambda pixel: not _close(pixel, color, fuzz), x0, y0, x1, y1)

    def _box(self, matches, x0, y0, x1, y1):
        left = top = right = bottom = None
        for y in range(y0, y1):
            row = self.row(y, 0, self.width)
            for x in range(x0, x1):
                if matches(row[3 * x:3 * x + 3]):
                    left = x if left is None else min(left, x)
                    right = x if right is None else max(right, x)
                    top = y if top is None else top
                    bottom = y
        return None if left is None else (left, top, right, bottom)


# ---- A program on the screen ---------------------------------------------------

class Program:
    """A program on a screen, in a working directory of its own, its output in
    a file there. Subclasses say how it is started. A working directory made
    here (none given) is removed at close, whatever the test found."""

    def __init__(self, command, screen, workdir, env):
        self.screen = screen
        self.own_workdir = None if workdir else tempfile.mkdtemp(prefix="sprite-demo-")
        self.workdir = workdir or self.own_workdir
        self.output_path = os.path.join(self.workdir, "output.txt")
        with open(self.output_path, "w") as output:
            self.process = subprocess.Popen(command, cwd=self.workdir, env=env, stdout=self._stdout(output),
                                            stderr=output)

    def _stdout(self, output):
        return subprocess.DEVNULL

    def window(self, timeout=20):
        """The id of the program's top-level X window, once there is one."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise AssertionError(f"the program exited early with {self.process.returncode}: {self.output()}")
            ids = self._find_windows()
            if ids:
                return ids[-1]
            time.sleep(0.1)
        raise AssertionError("the program's window never appeared")

    def _find_windows(self):
        return subprocess.run(["xdotool", "search", "--pid", str(self.process.pid)],
                              env={**os.environ, **self.screen.env()}, capture_output=True, text=True).stdout.split()

    def focus(self, attempts=10):
        """Gives the program's window the keyboard focus, again while it is
        still being mapped (the window can be found before it can take the
        focus)."""
        for attempt in range(attempts):
            try:
                self.screen.xdotool("windowfocus", "--sync", self.window())
                return
            except subprocess.CalledProcessError:
                if attempt == attempts - 1:
                    raise
                time.sleep(0.2)

    def wait_for(self, predicate, timeout=10, what="the screen", poll=0.05):
        """Captures the screen until predicate(picture) holds; returns that
        picture. The program must keep running meanwhile."""
        deadline = time.monotonic() + timeout
        picture = None
        while time.monotonic() < deadline:
            if not self.alive():
                raise AssertionError(f"the program ended with {self.process.returncode} while waiting for {what}: "
                                     f"{self.output()}")
            picture = self.screen.capture()
            if predicate(picture):
                return picture
            time.sleep(poll)
        # Kept where the test runs (CTest's folder of it), not in the working
        # directory, which may be gone by the time anyone looks.
        shot = os.path.abspath(f"last-capture-{os.getpid()}.ppm")
        if picture is not None:
            picture.save(shot)
        raise AssertionError(f"timed out waiting for {what}; last capture in {shot}")

    def wait_background_swaps(self, swaps, x0=150, x1=550, timeout=10):
        """Waits until the background has changed frames `swaps` times (it
        changes every half second), each change within `timeout`: the program
        is presenting frames at its pace. Columns [x0, x1) must be clear of
        the player."""
        shown = self.wait_for(lambda p: background().frame_shown(p, x0, x1) is not None, timeout=timeout,
                              what="a background frame")
        frame = background().frame_shown(shown, x0, x1)
        for swap in range(swaps):
            frame = "B" if frame == "A" else "A"
            self.wait_for(lambda p: background().frame_shown(p, x0, x1) == frame, timeout=timeout,
                          what=f"background frame {frame} (change {swap + 1} of {swaps})")

    def key_down(self, key):
        self.screen.xdotool("keydown", key)

    def key_up(self, key):
        self.screen.xdotool("keyup", key)

    def tap(self, key):
        self.screen.xdotool("key", key)

    def wait_exit(self, timeout=10):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise AssertionError(f"the program did not exit within {timeout} s")

    def output(self):
        """What the program wrote on standard error (and, under Wine, on
        standard output)."""
        with open(self.output_path) as f:
            return f.read()

    def alive(self):
        return self.process.poll() is None

    def kill(self):
        if self.alive():
            self.process.kill()
            self.process.wait()

    def end_session(self):
        """What else ends with the program; nothing, but for Wine's session."""

    def close(self):
        self.kill()
        self.end_session()
        if self.own_workdir:
            shutil.rmtree(self.own_workdir, ignore_errors=True)


def sanitizer_env():
    """The sanitizer settings of the test run, for the program under test."""
    return {k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")}


def game_command(program):
    """The command that starts the Linux program `program`: its path, or
    (runner, path) for a program built for another machine, which the runner
    (an emulator) runs."""
    return list(program) if isinstance(program, (list, tuple)) else [program]


def runner_arguments(argv):
    """A test command's arguments, `[--runner RUNNER] REST...`: the runner of
    the programs it names (None to run them as they are), and the rest."""
    if argv[:1] == ["--runner"]:
        return os.path.abspath(argv[1]), argv[2:]
    return None, argv


def on_runner(runner, path):
    """The program at `path` as game_command takes it: by its absolute path,
    behind its runner if there is one."""
    path = os.path.abspath(path)
    return (runner, path) if runner else path


class Game(Program):
    """The real Linux program, given as game_command takes it."""

    def __init__(self, program, screen, workdir=None, extra_env=None):
        # A value of None in extra_env leaves that variable out.
        env = {"PATH": os.environ.get("PATH", ""), "SDL_AUDIODRIVER": "dummy", **sanitizer_env(), **screen.env(),
               **(extra_env or {})}
        super().__init__(game_command(program), screen, workdir, {k: v for k, v in env.items() if v is not None})

    def stderr(self):
        return self.output()

    def escape_ends_quietly(self):
        """Escape ends the game with exit code 0, nothing said on standard
        error."""
        self.tap("Escape")
        code = self.wait_exit()
        assert code == 0, f"exit code {code}: {self.stderr()}"
        assert self.stderr() == "", f"printed on standard error: {self.stderr()!r}"


def null_audio_home(directory):
    """A home directory whose ALSA configuration makes the default device play
    into nothing, so that a Windows program's sound output really runs on a
    machine without sound hardware. Returns the directory, for HOME."""
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, ".asoundrc"), "w") as f:
        f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
    return directory


class WineProgram(Program):
    """A Windows program under Wine, in the test prefix. Wine's own processes
    end with it."""

    def __init__(self, executable, prefix, screen, workdir=None, extra_env=None, args=()):
        self.prefix = prefix
        env = {**os.environ, **wine_env(prefix), **screen.env(), **(extra_env or {})}
        super().__init__(["wine", executable, *args], screen, workdir, env)

    def _stdout(self, output):
        return output

    def _find_windows(self):
        # Wine's windows do not carry the pid of the process that started it;
        # the full-screen game's window is the active one.
        found = subprocess.run(["xdotool", "getactivewindow"], env={**os.environ, **self.screen.env()},
                               capture_output=True, text=True)
        return found.stdout.split() if found.returncode == 0 else []

    def failure_report(self):
        """The end of Wine's log without ALSA's complaints, for a failure
        message."""
        lines = [line for line in self.output().splitlines() if not line.startswith("ALSA lib")]
        return "\n".join(lines[-20:])

    def end_session(self):
        end_wine_session(self.prefix)


@contextlib.contextmanager
def running_game(program, screen_size=(SCREEN_W, SCREEN_H), window_manager=False, server_args=(), **kwargs):
    """The Linux program on a screen of its own; both end with the block."""
    screen = Screen(*screen_size, window_manager=window_manager, server_args=server_args)
    game = None
    try:
        game = Game(program, screen, **kwargs)
        yield game
    finally:
        if game:
            game.close()
        screen.close()


@contextlib.contextmanager
def running_under_wine(executable, prefix, window_manager=False, screen_size=(SCREEN_W, SCREEN_H), **kwargs):
    """A Windows program under Wine on a screen of its own, 640 x 480 unless
    told; the program, Wine's session and the screen end with the block."""
    screen = Screen(*screen_size, window_manager=window_manager)
    program = None
    try:
        program = WineProgram(executable, prefix, screen, **kwargs)
        yield program
    except BaseException:
        if program:
            print(f"Wine's output:\n{program.failure_report()}", file=sys.stderr)
        raise
    finally:
        if program:
            program.close()
        else:
            end_wine_session(prefix)
        screen.close()


def run_under_wine(prefix, program, args):
    """Runs a Windows program to its end under Wine on a private screen, its
    output passed through; returns its exit code."""
    screen = Screen()
    try:
        env = {**os.environ, **wine_env(prefix), **screen.env()}
        return subprocess.run(["wine", program, *args], env=env).returncode
    finally:
        end_wine_session(prefix)
        screen.close()


if __name__ == "__main__":
    if len(sys.argv) < 4 or sys.argv[1] != "run-under-wine":
        sys.exit("usage: screen.py run-under-wine PREFIX_DIR PROGRAM [ARGUMENT...]")
    sys.exit(run_under_wine(sys.argv[2], sys.argv[3], sys.argv[4:]))
