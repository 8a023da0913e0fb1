"""End-to-end checks that the real Linux program's sound comes back when its
sound server does: restarted mid-game on the same socket, gone for a few
seconds and then started again, and the default device changing under it (a
new sink made the default, then taken away). Each time the game plays on
silently meanwhile, the server's own recording hears the music again and
then the landing of a jump made after it, and the game ends with nothing on
standard error. Through PulseAudio, or PipeWire's PulseAudio service.

usage: sound_server_e2e.py SPRITE_DEMO CASE SERVER MUSIC
CASE: restart, absent-then-back or default-device-changed; SERVER:
pulseaudio or pipewire; MUSIC: the two-second tone at -20 dB the build made,
played as bgm.mp3. Prints what it checked and exits 0 when it passed."""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from player_on_screen import jump, wait_still  # noqa: E402
from screen import running_game  # noqa: E402
from sound_recording import SAMPLE_RATE, frames_recorded, recorded_samples  # noqa: E402
from sound_server import SINK, PipeWireServer, SoundServer  # noqa: E402

SERVERS = {"pulseaudio": SoundServer, "pipewire": PipeWireServer}
MUSIC_AMPLITUDE = 3277          # the tone at -20 dB
LANDING_LEVEL = 6000            # the landing sound peaks at 8,000-12,000 over the music; the music alone never reaches it
WINDOW_FRAMES = SAMPLE_RATE // 4
HEAR_SECONDS = 20               # deadlines generous for a loaded machine
ABSENT_SWAPS = 6                # background changes the game shows with no server: three seconds
HEADSET = "headset"
POLL_SECONDS = 0.05


def music_heard(samples):
    """An eighth of a second of the tone alone: no silence, no landing."""
    window = WINDOW_FRAMES  # interleaved stereo: half as many frames
    for start in range(0, len(samples) - window + 1, window // 2):
        peak = max(map(abs, samples[start:start + window]))
        if MUSIC_AMPLITUDE // 2 < peak < LANDING_LEVEL:
            return True
    return False


def landing_heard(samples):
    return any(abs(value) >= LANDING_LEVEL for value in samples)


class Recording:
    """What one sink of the server plays from now on, recorded by the server."""

    def __init__(self, server, directory, name, sink=SINK):
        self.path = os.path.join(directory, f"{name}.raw")
        self.process = server.record(self.path, sink)

    def wait_for(self, game, heard, what, since_frame=0):
        """Waits until heard(samples) holds for what was recorded from
        since_frame on; each look reads only what is new, and a window's worth
        before it."""
        deadline = time.monotonic() + HEAR_SECONDS
        start = since_frame
        while not (os.path.exists(self.path) and heard(recorded_samples(self.path, start))):
            assert game.alive(), f"the game ended with {game.process.returncode}: {game.output()}"
            assert time.monotonic() < deadline, \
                f"{what} not heard within {HEAR_SECONDS} s ({self.frames()} frames recorded)"
            start = max(start, self.frames() - WINDOW_FRAMES)
            time.sleep(POLL_SECONDS)

    def frames(self):
        return frames_recorded(self.path)

    def close(self):
        self.process.terminate()
        self.process.wait()


def playing_again_after(server):
    """Seconds from now until the game's stream plays into the server."""
    started = time.monotonic()
    server.wait_until_playing(HEAR_SECONDS)
    return time.monotonic() - started


def heard_after(game, server, floor, work, name, sink=SINK):
    """The music again on `sink`, then the landing of a jump made now."""
    recording = Recording(server, work, name, sink)
    try:
        recording.wait_for(game, music_heard, f"the music on {sink} ({name})")
        game.focus()
        jumped_at = recording.frames()
        jump(game, floor)
        recording.wait_for(game, landing_heard, f"the landing on {sink} ({name})", jumped_at)
    finally:
        recording.close()


def sink_of_game_stream(server):
    """The name of the sink the game's one stream plays into."""
    sinks = {line.split()[0]: line.split()[1] for line in server.pactl("list", "short", "sinks").stdout.splitlines()}
    inputs = server.pactl("list", "short", "sink-inputs").stdout.split()
    return sinks.get(inputs[1]) if len(inputs) > 1 else None


def wait_stream_on(game, server, sink):
    deadline = time.monotonic() + HEAR_SECONDS
    while sink_of_game_stream(server) != sink:
        assert game.alive(), f"the game ended with {game.process.returncode}: {game.output()}"
        assert time.monotonic() < deadline, f"the game's stream is on {sink_of_game_stream(server)}, not {sink}"
        time.sleep(POLL_SECONDS)


def case_restart(game, server, floor, work):
    server.restart()
    took = playing_again_after(server)
    heard_after(game, server, floor, work, "after-restart")
    return f"restarted on the same socket: playing again {took:.2f} s after the server was up"


def case_absent_then_back(game, server, floor, work):
    server.kill()
    game.wait_background_swaps(ABSENT_SWAPS)  # the game runs on without a server
    server.start_again()
    took = playing_again_after(server)
    heard_after(game, server, floor, work, "after-absence")
    return (f"no server for {ABSENT_SWAPS // 2} s of the game's frames, then one: "
            f"playing again {took:.2f} s after it was up")


def case_default_device_changed(game, server, floor, work):
    module = server.pactl("load-module", "module-null-sink", f"sink_name={HEADSET}").stdout.strip()
    assert server.pactl("set-default-sink", HEADSET).returncode == 0
    wait_stream_on(game, server, HEADSET)
    heard_after(game, server, floor, work, "new-default", HEADSET)
    assert server.pactl("unload-module", module).returncode == 0
    assert server.pactl("set-default-sink", SINK).returncode == 0
    wait_stream_on(game, server, SINK)
    heard_after(game, server, floor, work, "default-removed")
    return f"a new default sink: the game moved onto it; that sink removed: back on {SINK}"


CASES = {"restart": case_restart, "absent-then-back": case_absent_then_back,
         "default-device-changed": case_default_device_changed}


def main(exe, case, server_kind, music):
    with tempfile.TemporaryDirectory(prefix="sprite-demo-sound-server-") as work:
        shutil.copyfile(music, os.path.join(work, "bgm.mp3"))
        server = SERVERS[server_kind](os.path.join(work, "server"))
        try:
            env = {"SDL_AUDIODRIVER": "pulseaudio", "PULSE_SERVER": server.address}
            with running_game(exe, workdir=work, extra_env=env) as game:
                game.focus()
                floor = wait_still(game)
                server.wait_until_playing(HEAR_SECONDS)
                heard_after(game, server, floor, work, "before")
                said = CASES[case](game, server, floor, work)
                game.focus()
                game.escape_ends_quietly()
        finally:
            server.close()
    print(f"{server.name}, {said}; the music and a landing heard after it; Escape gave exit code 0, "
          "nothing on standard error")


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3], os.path.abspath(sys.argv[4]))
