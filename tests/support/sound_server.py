"""A private PulseAudio server for the end-to-end tests: its one sink plays
into nothing at the real pace, it answers on a socket of its own (given to
programs as PULSE_SERVER), and a test can kill it to take the sound device
away from a running game."""

import os
import subprocess
import time

START_SECONDS = 30
POLL_SECONDS = 0.1


class SoundServer:
    def __init__(self, directory):
        directory = os.path.abspath(directory)  # the server wants absolute paths
        os.makedirs(directory, exist_ok=True)
        socket_path = os.path.join(directory, "native")
        self.address = f"unix:{socket_path}"
        # No configuration files, no session bus, no idle exit.
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--load=module-null-sink sink_name=nothing",
             f"--load=module-native-protocol-unix auth-anonymous=1 socket={socket_path}"],
            env={**os.environ, "XDG_RUNTIME_DIR": directory, "PULSE_RUNTIME_PATH": directory, "HOME": directory},
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + START_SECONDS
        while not os.path.exists(socket_path):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.kill()
                raise RuntimeError("the sound server did not start")
            time.sleep(POLL_SECONDS)

    def playing(self):
        """Whether a stream is playing into the server."""
        listed = subprocess.run(["pactl", "--server", self.address, "list", "short", "sink-inputs"],
                                capture_output=True, text=True)
        return listed.returncode == 0 and listed.stdout.strip() != ""

    def wait_until_playing(self, timeout):
        deadline = time.monotonic() + timeout
        while not self.playing():
            assert time.monotonic() < deadline, "nothing ever played into the sound server"
            time.sleep(POLL_SECONDS)

    def kill(self):
        """The server goes away at once, as a crashed or stopped sound service does."""
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
