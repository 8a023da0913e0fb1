"""Faults, end to end on the real Linux program: no audio device, the sound
server going away while the game plays, hostile music files, the process
being stopped and continued, and the display going away (the X server
killed, or the game's window killed).

usage: fault_e2e.py [--runner RUNNER] SPRITE_DEMO FRAME_PACING CASE
       fault_e2e.py [--runner RUNNER] SPRITE_DEMO FRAME_PACING display-loss SERVER_KILLS WINDOW_KILLS DEADLINE_SECONDS
RUNNER runs programs built for another machine (run-under-qemu.sh for
arm64). Each case prints what it checked and exits 0 when it passed."""

import os
import random
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from player_on_screen import jump, wait_still  # noqa: E402
from screen import (BLACK, Game, Screen, background, game_command, on_runner, runner_arguments,  # noqa: E402
                    running_game, sanitizer_env)
from sound_server import SoundServer  # noqa: E402

KIT_MAX_MUSIC_FILE_BYTES = 64 * 1024 * 1024  # KitMaxMusicFileBytes
# How long the game must keep running on a hostile file, counted in the
# background's changes of frame (one each half second) that the screen shows.
RUN_SECONDS = 4
BACKGROUND_SWAPS_PER_SECOND = 2
FRAMES_PER_SECOND = 60
STOP_SECONDS = 3
STRIPES_X0, STRIPES_X1 = 150, 550  # background columns clear of the standing player


def first_frame_shown(picture):
    return picture.pixel(10, 10) == BLACK and picture.pixel(300, 440) != BLACK


def runs_on_then_escapes(game):
    """The game keeps presenting frames for RUN_SECONDS of its own time, then
    Escape ends it with exit code 0, nothing said on standard error."""
    game.wait_background_swaps(RUN_SECONDS * BACKGROUND_SWAPS_PER_SECOND, STRIPES_X0, STRIPES_X1)
    assert game.alive(), f"the game ended by itself with {game.process.returncode}: {game.stderr()}"
    game.focus()
    game.escape_ends_quietly()


def runs_then_escapes(exe, workdir=None, extra_env=None):
    with running_game(exe, workdir=workdir, extra_env=extra_env) as game:
        game.focus()
        game.wait_for(first_frame_shown, timeout=20, what="the first frame")
        runs_on_then_escapes(game)


def mp3_tone(path, seconds):
    wav = path + ".wav"
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", str(seconds), "sine", "440"],
                   check=True)
    subprocess.run(["lame", "--quiet", wav, path], check=True)
    os.remove(wav)


def write_bytes(data):
    def make(path):
        with open(path, "wb") as f:
            f.write(data)
    return make


def truncated_mp3(path):
    mp3_tone(path, 2)
    size = os.path.getsize(path)
    os.truncate(path, size * 3 // 5 + 17)  # ends inside a frame


def id3_only(path):
    tag_size = 1000
    synchsafe = bytes((tag_size >> shift) & 0x7F for shift in (21, 14, 7, 0))
    write_bytes(b"ID3\x04\x00\x00" + synchsafe + bytes(tag_size))(path)


def lying_wave(path):
    # The RIFF and data sizes claim far more than the file holds.
    fmt = struct.pack("<HHIIHH", 1, 2, 44100, 44100 * 4, 4, 16)
    body = b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", 0x7FFFFFF0) + bytes(64)
    write_bytes(b"RIFF" + struct.pack("<I", 0xFFFFFFF0) + b"WAVE" + body)(path)


def oversized(path):
    with open(path, "wb"):
        pass
    os.truncate(path, KIT_MAX_MUSIC_FILE_BYTES + 1)  # sparse: no disk used


HOSTILE_MUSIC = {
    "empty": write_bytes(b""),
    "id3-only": id3_only,
    "truncated": truncated_mp3,
    "random-bytes": write_bytes(random.Random(7).randbytes(200_000)),
    "lying-wave": lying_wave,
    "directory": os.mkdir,
    "named-pipe": os.mkfifo,
    "over-size-limit": oversized,
}


def case_hostile_music(exe, kind):
    with tempfile.TemporaryDirectory(prefix="sprite-demo-fault-") as workdir:
        HOSTILE_MUSIC[kind](os.path.join(workdir, "bgm.mp3"))
        runs_then_escapes(exe, workdir=workdir)
    print(f"bgm.mp3 {kind}: presented frames for {RUN_SECONDS} s, Escape gave exit code 0")


def case_no_audio_device(exe):
    runs_then_escapes(exe, extra_env={"SDL_AUDIODRIVER": "nonexistent"})
    # SDL's own choice of driver, as a player starts it: on a machine without
    # a sound card the ALSA library would complain about every device it tries.
    runs_then_escapes(exe, extra_env={"SDL_AUDIODRIVER": None})
    print(f"no audio device (or the machine's own): ran {RUN_SECONDS} s, nothing on standard error, "
          "Escape gave exit code 0")


def case_sound_server_lost(exe):
    """The sound server is killed while music plays: the game goes on
    silently and says nothing, a landing after it (the kit's lock, the mixer)
    does not freeze the game, and Escape still exits 0."""
    with tempfile.TemporaryDirectory(prefix="sprite-demo-fault-") as workdir:
        mp3_tone(os.path.join(workdir, "bgm.mp3"), 2)
        play_until_the_server_goes(exe, workdir, SoundServer(os.path.join(workdir, "sound-server")))


def play_until_the_server_goes(exe, workdir, server):
    try:
        env = {"SDL_AUDIODRIVER": "pulseaudio", "PULSE_SERVER": server.address}
        with running_game(exe, workdir=workdir, extra_env=env) as game:
            game.focus()
            game.wait_for(first_frame_shown, timeout=20, what="the first frame")
            floor = wait_still(game)
            server.wait_until_playing(timeout=20)
            server.kill()
            # Frames go on once the kit has met the lost server.
            game.wait_background_swaps(2, STRIPES_X0, STRIPES_X1)
            game.focus()
            jump(game, floor)  # its landing sound with no device behind it
            runs_on_then_escapes(game)
    finally:
        server.kill()
    print(f"sound server killed while the music played: ran on {RUN_SECONDS} s, jumped, Escape gave exit code 0")


def display_loss_ends_the_game(game, lose, deadline):
    """Loses the display by `lose`; the game must end by itself within
    `deadline` seconds with exit code 1 and one line on standard error.
    Returns how long it took."""
    lose()
    lost_at = time.monotonic()
    try:
        code = game.process.wait(timeout=deadline)
    except subprocess.TimeoutExpired:
        with open(f"/proc/{game.process.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        cpu = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        raise AssertionError(f"still running {deadline} s after the display went (CPU so far {cpu:.2f} s)")
    took = time.monotonic() - lost_at
    lines = game.stderr().splitlines()
    assert code == 1, f"exit code {code}: {game.stderr()!r}"
    assert len(lines) == 1 and lines[0].startswith("sprite-demo: "), f"standard error: {game.stderr()!r}"
    return took, lines[0]


def case_display_loss(exe, server_kills, window_kills, deadline):
    """The X server killed at a random moment 0.02-2 s after the game starts,
    and the game's window killed; each time the game ends by itself."""
    rng = random.Random()
    worst = 0.0
    said = set()
    for trial in range(server_kills):
        screen = Screen()
        game = Game(exe, screen)
        try:
            time.sleep(rng.uniform(0.02, 2.0))  # the random moment of the loss, not a wait for the game
            took, line = display_loss_ends_the_game(game, screen.kill, deadline)
            worst, _ = max(worst, took), said.add(line)
        finally:
            game.close()
            screen.close()
    for trial in range(window_kills):
        with running_game(exe) as game:
            window = game.window()
            game.wait_for(first_frame_shown, timeout=20, what="the first frame")
            time.sleep(rng.uniform(0.0, 1.0))  # the random moment of the loss
            took, line = display_loss_ends_the_game(game, lambda: game.screen.xdotool("windowkill", window), deadline)
            worst, _ = max(worst, took), said.add(line)
    print(f"display lost {server_kills} times (server killed) and {window_kills} times (window killed): "
          f"each time exit code 1 and one line, at most {worst:.3f} s after; said: {sorted(said)}")


def count_between(stamps, start, end):
    return sum(1 for t in stamps if start <= t < end)


def wait_presenting(screen, process, timeout=20):
    """Waits until the screen has shown both background frames, one after the
    other: the game is past its start and presenting at its pace."""
    deadline = time.monotonic() + timeout
    wanted = ["A", "B"]
    while wanted:
        assert process.poll() is None, f"the game ended with {process.returncode} before presenting"
        assert time.monotonic() < deadline, f"background frame {wanted[0]} not shown within {timeout} s"
        if background().frame_shown(screen.capture(), STRIPES_X0, STRIPES_X1) == wanted[0]:
            wanted.pop(0)
        else:
            time.sleep(0.05)


def run_stopped_and_continued(pacing_tool, workdir):
    """The frame-pacing tool's run, stopped for STOP_SECONDS in the middle:
    the time of each frame it presented, in seconds."""
    screen = Screen()
    stamps_path = os.path.join(workdir, "frames.txt")
    run_seconds = 11
    try:
        # Presents go to the window surface and wait for no retrace, so the
        # frames show the game's own schedule rather than the display's.
        # Sanitizer settings of the test run reach the program that the
        # pacing tool runs (the harness passes them to the game itself).
        env = {"PATH": os.environ.get("PATH", ""), "SDL_AUDIODRIVER": "dummy", **screen.env(), **sanitizer_env()}
        # In a session of its own: a stopped process in an orphaned process
        # group is sent SIGHUP when any other member of the group exits (the
        # screen captures, or the processes of tests running beside it).
        tool = subprocess.Popen(game_command(pacing_tool) + [str(run_seconds), stamps_path], cwd=workdir, env=env,
                                stdout=subprocess.DEVNULL, start_new_session=True)
        wait_presenting(screen, tool)
        tool.send_signal(signal.SIGSTOP)
        time.sleep(STOP_SECONDS)  # the stall itself
        tool.send_signal(signal.SIGCONT)
        assert tool.wait(timeout=60) == 0, f"frame_pacing exit code {tool.returncode}"
    finally:
        screen.close()
    with open(stamps_path) as f:
        return [int(line) / 1e9 for line in f]


def case_stop_and_continue(pacing_tool):
    """Stopped for 3 s, the game comes back at its pace: the backlog beyond a
    second is dropped, not rendered as a burst."""
    with tempfile.TemporaryDirectory(prefix="sprite-demo-fault-") as workdir:
        stamps = run_stopped_and_continued(pacing_tool, workdir)
    gaps = [(b - a, b) for a, b in zip(stamps, stamps[1:])]
    longest, resumed = max(gaps)
    assert longest >= STOP_SECONDS - 0.5, f"the stop did not show: longest gap {longest:.3f} s"
    # Generous bounds, for a slow and loaded machine: a burst of the stalled
    # seconds would put about 3 x 60 frames into the first second.
    first_second = count_between(stamps, resumed, resumed + 1)
    next_two = count_between(stamps, resumed + 1, resumed + 3)
    assert first_second <= 2 * FRAMES_PER_SECOND, f"{first_second} frames in the second after resuming"
    assert FRAMES_PER_SECOND <= next_two <= 3 * FRAMES_PER_SECOND, f"{next_two} frames in the 2 s after that"
    print(f"stopped {longest:.2f} s; then {first_second} frames in the first second, {next_two} in the next two")


if __name__ == "__main__":
    runner, (executable, pacing_executable, case, *numbers) = runner_arguments(sys.argv[1:])
    exe, pacing_tool = on_runner(runner, executable), on_runner(runner, pacing_executable)
    if case == "display-loss":
        case_display_loss(exe, int(numbers[0]), int(numbers[1]), float(numbers[2]))
    elif case == "no-audio-device":
        case_no_audio_device(exe)
    elif case == "sound-server-lost":
        case_sound_server_lost(exe)
    elif case == "stop-and-continue":
        case_stop_and_continue(pacing_tool)
    elif case.startswith("music-"):
        case_hostile_music(exe, case[len("music-"):])
    else:
        sys.exit(f"unknown case {case}")
