"""A private Wayland compositor for the end-to-end tests: Debian's weston,
nested on a private Xvfb screen through its X11 back end and drawing with
pixman, so it has a seat (keyboard and pointer from the X screen) and needs no
GPU; its output at a scale of 1, or of 2 or 3 as a HiDPI screen has it, or
several outputs of their own scales side by side. The screen harness reads
its output off the X screen and presses keys into it; the program under
test gets only the Wayland socket, no DISPLAY. Without a screen, weston's
headless back end: an output and no seat at all."""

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

    def __init__(self, screen, shell="desktop-shell.so", scale=1, outputs=None):
        """On `screen`, one output over all of it at `scale`, or `outputs`:
        (width, height, scale) each, its X window's size in its own pixels,
        laid left to right from the screen's top-left corner."""
        self.screen = screen
        self.outputs = outputs or ([(screen.width, screen.height, scale)] if screen else [])
        # The runtime directory must belong to us and be private, or libwayland
        # refuses it.
        self.runtime_dir = tempfile.mkdtemp(prefix="sprite-demo-wayland-")
        os.chmod(self.runtime_dir, 0o700)
        self.log_path = os.path.join(self.runtime_dir, "weston.log")
        if screen is None:
            backend, (width, height), screen_env = "headless-backend.so", self.HEADLESS_SIZE, {}
        else:
            # An X window is its output's size in its own pixels; weston is
            # given it in surface units.
            width, height, scale = self.outputs[0]
            backend, width, height, screen_env = "x11-backend.so", width // scale, height // scale, screen.env()
        command = ["weston", f"--backend={backend}", "--use-pixman", f"--socket={SOCKET_NAME}", "--idle-time=0",
                   f"--shell={shell}"]
        # The command line's size and scale would be every output's.
        if len(self.outputs) > 1:
            command += [f"--output-count={len(self.outputs)}", f"--config={self._write_outputs_config()}"]
        else:
            command += [f"--width={width}", f"--height={height}", f"--scale={scale}"]
        with open(self.log_path, "w") as log:
            # Its own process group: weston starts helper clients of its own,
            # and they go with it.
            self.process = subprocess.Popen(
                command, env={**os.environ, **screen_env, "XDG_RUNTIME_DIR": self.runtime_dir},
                stdout=log, stderr=log, start_new_session=True)
        try:
            self.windows = self._wait_ready()
            if screen is not None:
                self._lay_out_outputs()
                self.point_at()
        except BaseException:
            self.close()
            raise

    def _write_outputs_config(self):
        """weston's X11 back end names its outputs X1, X2, ...; each gets its
        size and scale from a section of that name."""
        path = os.path.join(self.runtime_dir, "weston.ini")
        with open(path, "w") as f:
            for number, (width, height, scale) in enumerate(self.outputs, 1):
                f.write(f"[output]\nname=X{number}\nmode={width // scale}x{height // scale}\nscale={scale}\n")
        return path

    def _wait_ready(self):
        """Waits for the socket and for the compositor's windows on the X
        screen, one an output; returns their ids in the outputs' order (none
        without a screen)."""
        socket_path = os.path.join(self.runtime_dir, SOCKET_NAME)
        deadline = time.monotonic() + START_SECONDS
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"weston exited with {self.process.returncode}: {self.log()}")
            if os.path.exists(socket_path) and self.screen is None:
                return []
            if os.path.exists(socket_path):
                windows = self._output_windows()
                if len(windows) == len(self.outputs):
                    return windows
            time.sleep(POLL_SECONDS)
        raise RuntimeError(f"weston did not start: {self.log()}")

    def _output_windows(self):
        """The compositor's X windows found so far, in the outputs' order:
        alone, its one window; else named after the outputs, X1, X2, ..."""
        env = {**os.environ, **self.screen.env()}
        found = subprocess.run(["xdotool", "search", "--class", "weston"], env=env, capture_output=True,
                               text=True).stdout.split()
        if len(self.outputs) == 1:
            return found[:1]
        names = {subprocess.run(["xdotool", "getwindowname", window], env=env, capture_output=True,
                                text=True).stdout.strip(): window for window in found}
        return [names[n] for n in (f"Weston Compositor - X{i}" for i in range(1, len(self.outputs) + 1)) if n in names]

    def output_origins(self):
        """The top-left corner of each output's X window on the screen."""
        origins, x = [], 0
        for width, _, _ in self.outputs:
            origins.append((x, 0))
            x += width
        return origins

    def _lay_out_outputs(self):
        for window, (x, y) in zip(self.windows, self.output_origins()):
            self.screen.xdotool("windowmove", "--sync", window, str(x), str(y))

    def log(self):
        with open(self.log_path) as f:
            return f.read()[-2000:]

    def env(self):
        """What a program needs to find the compositor, and nothing of X."""
        return {"XDG_RUNTIME_DIR": self.runtime_dir, "WAYLAND_DISPLAY": SOCKET_NAME, "DISPLAY": None}

    def point_at(self):
        """Puts the X pointer over the first output's window (where weston
        puts a new full-screen window), so that keys pressed on the X screen
        reach it and the Wayland client it has focused. The X focus is left as
        the server starts it (following the pointer): nested weston misses an
        explicit focus change now and then, and then passes no key on at
        all."""
        x, y = self.output_origins()[0]
        width, height, _ = self.outputs[0]
        self.screen.xdotool("mousemove", str(x + width // 2), str(y + height // 2))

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
