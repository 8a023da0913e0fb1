"""Private sound servers for the end-to-end tests and the benchmarks: their
one sink ("nothing") plays into nothing at the real pace, they answer on a
socket of their own (given to programs as PULSE_SERVER), and a test can kill
them to take the sound device away from a running game, restart them on the
same socket, and record what the sink plays.

SoundServer is PulseAudio itself; PipeWireServer is PipeWire with its
session manager (WirePlumber, on a session bus of its own) and its PulseAudio
service, as Debian 12's desktops run it."""

import os
import subprocess
import time

START_SECONDS = 30
POLL_SECONDS = 0.1
SINK = "nothing"
RECORD_RATE = 44100
RECORD_CHANNELS = 2
RECORD_LATENCY_MS = 10


def _remove_stale(*paths):
    """A killed server leaves its sockets behind; the next one is ready only
    once it has made its own."""
    for path in paths:
        if os.path.lexists(path):
            os.remove(path)


def _wait_for(ready, processes, what):
    deadline = time.monotonic() + START_SECONDS
    while not ready():
        if any(p.poll() is not None for p in processes) or time.monotonic() > deadline:
            raise RuntimeError(f"the sound server did not start: {what}")
        time.sleep(POLL_SECONDS)


class SoundServer:
    name = "PulseAudio"

    def __init__(self, directory):
        self.directory = os.path.abspath(directory)  # the server wants absolute paths
        os.makedirs(self.directory, exist_ok=True)
        self.socket_path = self._socket_path()
        self.address = f"unix:{self.socket_path}"
        self.processes = []
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def _socket_path(self):
        return os.path.join(self.directory, "native")

    def _env(self):
        return {**os.environ, "XDG_RUNTIME_DIR": self.directory, "PULSE_RUNTIME_PATH": self.directory,
                "HOME": self.directory}

    def _start(self):
        _remove_stale(self.socket_path)
        # No configuration files, no session bus, no idle exit.
        self.processes.append(subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             f"--load=module-null-sink sink_name={SINK}",
             f"--load=module-native-protocol-unix auth-anonymous=1 socket={self.socket_path}"],
            env=self._env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        _wait_for(lambda: os.path.exists(self.socket_path), self.processes, "no socket")

    def pactl(self, *args):
        return subprocess.run(["pactl", "--server", self.address, *args], capture_output=True, text=True)

    def playing(self):
        """Whether a stream is playing into the server."""
        listed = self.pactl("list", "short", "sink-inputs")
        return listed.returncode == 0 and listed.stdout.strip() != ""

    def wait_until_playing(self, timeout):
        deadline = time.monotonic() + timeout
        while not self.playing():
            assert time.monotonic() < deadline, f"nothing played into {self.name} within {timeout} s"
            time.sleep(POLL_SECONDS)

    def record(self, path, sink=SINK):
        """Starts recording what `sink` plays, 16-bit stereo at 44.1 kHz, at
        the real pace; the caller ends the returned process."""
        return subprocess.Popen(["parec", "--server", self.address, f"--device={sink}.monitor",
                                 f"--latency-msec={RECORD_LATENCY_MS}", "--format=s16le",
                                 f"--rate={RECORD_RATE}", f"--channels={RECORD_CHANNELS}", "--raw", path],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def restart(self):
        """Killed and started again on the same socket, as a restarted sound
        service is."""
        self.kill()
        self.start_again()

    def start_again(self):
        """Started again on the same socket after kill()."""
        try:
            self._start()
        except BaseException:
            self.kill()
            raise

    def close(self):
        """Everything the server started ends."""
        self.kill()

    def kill(self):
        """The server goes away at once, as a crashed or stopped sound service
        does (PipeWire's session bus stays, as a desktop session's does)."""
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
            process.wait()
        self.processes = []


class PipeWireServer(SoundServer):
    name = "PipeWire"

    def _socket_path(self):
        return os.path.join(self.directory, "pulse", "native")

    def _env(self):
        # Its own configuration, state and session bus, all in the directory.
        return {**os.environ, "XDG_RUNTIME_DIR": self.directory, "HOME": self.directory,
                "XDG_CONFIG_HOME": os.path.join(self.directory, "config"),
                "XDG_STATE_HOME": os.path.join(self.directory, "state"),
                "DBUS_SESSION_BUS_ADDRESS": f"unix:path={os.path.join(self.directory, 'bus')}"}

    def _start(self):
        os.chmod(self.directory, 0o700)
        env = self._env()
        if not hasattr(self, "bus"):
            # The session bus WirePlumber needs; it outlives restarts, as a
            # desktop session's bus does.
            self.bus = subprocess.Popen(
                ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                 f"--address={env['DBUS_SESSION_BUS_ADDRESS']}"],
                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            _wait_for(lambda: os.path.exists(os.path.join(self.directory, "bus")), [self.bus], "no session bus")
        watched = [self.bus]
        _remove_stale(self.socket_path, os.path.join(self.directory, "pipewire-0"))

        def start(command):
            self.processes.append(subprocess.Popen([command], env=env, stdout=subprocess.DEVNULL,
                                                   stderr=subprocess.DEVNULL))
            watched.append(self.processes[-1])

        start("pipewire")
        _wait_for(lambda: os.path.exists(os.path.join(self.directory, "pipewire-0")), watched, "no PipeWire socket")
        start("wireplumber")
        start("pipewire-pulse")
        _wait_for(lambda: os.path.exists(self.socket_path), watched, "no PulseAudio socket")
        _wait_for(lambda: self.pactl("load-module", "module-null-sink", f"sink_name={SINK}").returncode == 0,
                  watched, "no null sink")
        # The session manager is up once the default it keeps is ours.
        _wait_for(lambda: self.pactl("set-default-sink", SINK).returncode == 0 and
                  f"Default Sink: {SINK}" in self.pactl("info").stdout, watched, "no session manager")

    def close(self):
        self.kill()
        if hasattr(self, "bus"):
            if self.bus.poll() is None:
                self.bus.kill()
            self.bus.wait()
