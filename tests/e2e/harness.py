"""Runs the real sprite-demo on a private Xvfb screen of a given size, with or
without a window manager (Debian's openbox): start it, read the screen, press
keys, and see how it ends."""

import contextlib
import os
import select
import signal
import subprocess
import tempfile
import time

SCREEN_W, SCREEN_H = 640, 480


class Screen:
    """One Xvfb display of its own, width x height x 24, and optionally openbox
    managing it."""

    ATTEMPTS = 4
    WM_READY_SECONDS = 30
    PROBE_SECONDS = 2

    def __init__(self, width=SCREEN_W, height=SCREEN_H, window_manager=False, server_args=()):
        self.width, self.height = width, height
        self.server_args = list(server_args)
        self.window_manager = None
        # Display numbers come from this process's id, not from the first
        # free one: a number just freed by a server of a parallel test that
        # is still shutting down would be taken at once, and that server's
        # clean-up removes the new one's socket. A number in use makes Xvfb
        # exit at once; then the next is tried.
        for attempt in range(self.ATTEMPTS):
            number = 1000 + (os.getpid() % 14000) * self.ATTEMPTS + attempt
            if self._start(number) and self._answers():
                try:
                    if window_manager:
                        self._start_window_manager()
                except BaseException:
                    self.close()
                    raise
                return
            self.close()
        raise RuntimeError(f"no Xvfb display could be started in {self.ATTEMPTS} attempts")

    def _start_window_manager(self):
        """Starts openbox and waits until it manages a probe window (it gives
        the window its frame), so that the game meets a running window manager
        from its first call: a window mapped while openbox is still starting
        may never be managed, so a probe that stays unframed is made again."""
        env = {**os.environ, **self.env()}
        self.window_manager = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + self.WM_READY_SECONDS
        while time.monotonic() < deadline:
            if self._probe_is_framed(env, min(self.PROBE_SECONDS, max(0.0, deadline - time.monotonic()))):
                return
        raise RuntimeError("openbox did not start managing windows")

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
                    framed = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=env,
                                            capture_output=True, text=True).stdout
                    if "=" in framed:
                        return True
                time.sleep(0.05)
            return False
        finally:
            probe.kill()
            probe.wait()

    def _start(self, number):
        """Starts Xvfb on display `number`; True once it is ready."""
        read_end, write_end = os.pipe()
        self.display = f":{number}"
        self.process = subprocess.Popen(
            # -noreset: by default the server resets when its last client
            # leaves (a probe, a screenshot), and a game connecting during the
            # reset finds no display.
            ["Xvfb", self.display, "-displayfd", str(write_end), "-screen", "0", f"{self.width}x{self.height}x24",
             "-nolisten", "tcp",
             "-noreset"] + self.server_args,
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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
        """The root window as rows of (r, g, b) tuples."""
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
        for process in (self.window_manager, self.process):
            if process is not None and process.poll() is None:
                process.terminate()
                process.wait(timeout=10)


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

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def region_is(self, color, x0, y0, x1, y1):
        """Whether every pixel in [x0, x1) x [y0, y1) is `color`."""
        want = bytes(color) * (x1 - x0)
        for y in range(y0, y1):
            i = 3 * (y * self.width + x0)
            if self.data[i:i + 3 * (x1 - x0)] != want:
                return False
        return True

    def row(self, y, x0, x1):
        """The bytes of pixels [x0, x1) of row y."""
        return self.data[3 * (y * self.width + x0):3 * (y * self.width + x1)]

    def bounding_box(self, colors, x0=0, y0=0, x1=SCREEN_W, y1=SCREEN_H):
        """(left, top, right, bottom) of the pixels of any of `colors`, or None."""
        wanted = {bytes(c) for c in colors}
        left = top = right = bottom = None
        for y in range(y0, y1):
            row = self.data[3 * y * self.width:3 * (y + 1) * self.width]
            for x in range(x0, x1):
                if row[3 * x:3 * x + 3] in wanted:
                    left = x if left is None else min(left, x)
                    right = x if right is None else max(right, x)
                    top = y if top is None else top
                    bottom = y
        return None if left is None else (left, top, right, bottom)


class Game:
    """The real program on a screen, in a working directory of its own."""

    def __init__(self, executable, screen, workdir=None, extra_env=None):
        self.screen = screen
        self.workdir = workdir or tempfile.mkdtemp(prefix="sprite-demo-")
        sanitizer_options = {k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")}
        # A value of None in extra_env leaves that variable out.
        env = {"PATH": os.environ.get("PATH", ""), "SDL_AUDIODRIVER": "dummy", **sanitizer_options, **screen.env(),
               **(extra_env or {})}
        env = {k: v for k, v in env.items() if v is not None}
        self.stderr_path = os.path.join(self.workdir, "stderr.txt")
        self.process = subprocess.Popen([executable], cwd=self.workdir, env=env,
                                        stdout=subprocess.DEVNULL, stderr=open(self.stderr_path, "w"))

    def window(self, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise AssertionError(f"game exited early with {self.process.returncode}: {self.stderr()}")
            found = subprocess.run(["xdotool", "search", "--pid", str(self.process.pid)],
                                   env={**os.environ, **self.screen.env()}, capture_output=True, text=True)
            ids = found.stdout.split()
            if ids:
                return ids[-1]
            time.sleep(0.1)
        raise AssertionError("the game's window never appeared")

    def focus(self, attempts=10):
        """Gives the game's window the keyboard focus, again while it is still
        being mapped (the window can be found before it can take the focus)."""
        for attempt in range(attempts):
            try:
                self.screen.xdotool("windowfocus", "--sync", self.window())
                return
            except subprocess.CalledProcessError:
                if attempt == attempts - 1:
                    raise
                time.sleep(0.2)

    def wait_for(self, predicate, timeout=10, what="the screen"):
        """Captures the screen until predicate(picture) holds; returns that picture."""
        deadline = time.monotonic() + timeout
        picture = None
        while time.monotonic() < deadline:
            picture = self.screen.capture()
            if predicate(picture):
                return picture
            time.sleep(0.05)
        shot = os.path.join(self.workdir, "last-capture.ppm")
        if picture is not None:
            with open(shot, "wb") as f:
                f.write(b"P6\n%d %d\n255\n" % (picture.width, picture.height) + picture.data)
        raise AssertionError(f"timed out waiting for {what}; last capture in {shot}")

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
            raise AssertionError("the game did not exit")

    def stderr(self):
        with open(self.stderr_path) as f:
            return f.read()

    def alive(self):
        return self.process.poll() is None

    def kill(self):
        if self.alive():
            self.process.kill()
            self.process.wait()


@contextlib.contextmanager
def running_game(executable, screen_size=(SCREEN_W, SCREEN_H), window_manager=False, server_args=(), **kwargs):
    screen = Screen(*screen_size, window_manager=window_manager, server_args=server_args)
    game = None
    try:
        game = Game(executable, screen, **kwargs)
        yield game
    finally:
        if game:
            game.kill()
        screen.close()
