"""A private Wayland compositor for the end-to-end tests: Debian's weston,
nested on a private Xvfb screen through its X11 back end and drawing with
pixman, so it has a seat (keyboard and pointer from the X screen) and needs no
GPU; its output at a scale of 1, or of 2 or 3 as a HiDPI screen has it. The
screen harness reads its output off the X screen and presses keys into it;
the program under test gets only the Wayland socket, no DISPLAY. Without a
screen, weston's headless back end: an output and no seat at all."""

import os
import shutil
import signal
import subprocess
import tempfile
import time

START_SECONDS = 30
POLL_SECONDS = 0.05
SOCKET_NAME = "wayland-sprite-demo"


class Compositor:
    HEADLESS_SIZE = (1024, 768)

    def __init__(self, screen, shell="desktop-shell.so", scale=1):
        self.screen = screen
        # The runtime directory must belong to us and be private, or libwayland
        # refuses it.
        self.runtime_dir = tempfile.mkdtemp(prefix="sprite-demo-wayland-")
        os.chmod(self.runtime_dir, 0o700)
        self.log_path = os.path.join(self.runtime_dir, "weston.log")
        if screen is None:
            backend, (width, height), screen_env = "headless-backend.so", self.HEADLESS_SIZE, {}
        else:
            # The X window is the output's size in its own pixels; weston is
            # given it in surface units.
            backend, (width, height), screen_env = "x11-backend.so", (screen.width // scale, screen.height // scale), \
                screen.env()
        with open(self.log_path, "w") as log:
            # Its own process group: weston starts helper clients of its own,
            # and they go with it.
            self.process = subprocess.Popen(
                ["weston", f"--backend={backend}", "--use-pixman", f"--width={width}", f"--height={height}",
                 f"--scale={scale}", f"--socket={SOCKET_NAME}", "--idle-time=0", f"--shell={shell}"],
                env={**os.environ, **screen_env, "XDG_RUNTIME_DIR": self.runtime_dir},
                stdout=log, stderr=log, start_new_session=True)
        try:
            self.window = self._wait_ready()
            if screen is not None:
                self.point_at()
        except BaseException:
            self.close()
            raise

    def _wait_ready(self):
        """Waits for the socket and for the compositor's window on the X
        screen; returns the window's id (None without a screen)."""
        socket_path = os.path.join(self.runtime_dir, SOCKET_NAME)
        deadline = time.monotonic() + START_SECONDS
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"weston exited with {self.process.returncode}: {self.log()}")
            if os.path.exists(socket_path) and self.screen is None:
                return None
            if os.path.exists(socket_path):
                found = subprocess.run(["xdotool", "search", "--class", "weston"],
                                       env={**os.environ, **self.screen.env()}, capture_output=True, text=True)
                if found.stdout.split():
                    return found.stdout.split()[0]
            time.sleep(POLL_SECONDS)
        raise RuntimeError(f"weston did not start: {self.log()}")

    def log(self):
        with open(self.log_path) as f:
            return f.read()[-2000:]

    def env(self):
        """What a program needs to find the compositor, and nothing of X."""
        return {"XDG_RUNTIME_DIR": self.runtime_dir, "WAYLAND_DISPLAY": SOCKET_NAME, "DISPLAY": None}

    def point_at(self):
        """Puts the X pointer over the compositor's window, so that keys
        pressed on the X screen reach it and the Wayland client it has
        focused. The X focus is left as the server starts it (following the
        pointer): nested weston misses an explicit focus change now and then,
        and then passes no key on at all."""
        self.screen.xdotool("mousemove", str(self.screen.width // 2), str(self.screen.height // 2))

    def kill(self):
        """The compositor goes away at once, as a crash would."""
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait(timeout=10)

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.kill()
        shutil.rmtree(self.runtime_dir, ignore_errors=True)
