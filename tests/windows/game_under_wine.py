"""Runs the real sprite-demo.exe under Wine on a private 640 x 480 Xvfb screen
and checks what a player sees: the first frame's black frame, background and
standing player at their pixels, the background alternating (the loop runs
on after the music started), walking under Right, jumping under X, and exit
code 0 on Escape.

usage: game_under_wine.py EXE PREFIX_DIR CASE AUDIO [TONE_MP3]
  CASE: play (bgm.mp3 is TONE_MP3, keys are tested), or one of the broken
  music files: bgm-missing, bgm-empty, bgm-random, bgm-directory.
  AUDIO: null (an audio device that plays into nothing), none (a machine
  without an audio device), lost (a sound server that plays into nothing
  and is killed once the game plays into it: the game must run on, jump and
  exit 0 on Escape), or restarted (the same server killed and started again
  on its socket: the game's stream must play into it again, and the
  server's recording hear the landing of the jump after it)."""

import gzip
import os
import shutil
import sys
import tempfile
import time

from wine_game import (BAND_ROWS, BAND_Y, BLACK, DEEP_BLUE, FUZZ, PLAYFIELD_WIDTH, PLAYFIELD_X, escape_exits_zero,
                       frame_shown, left_strip_black, player_box, wait_for)
from screen import null_audio_home, running_under_wine, wine_env  # noqa: E402  (on the path wine_game set)
from sound_recording import frames_recorded, recorded_samples, wait_recorded  # noqa: E402
from sound_server import SoundServer  # noqa: E402

SOUND_START_SECONDS = 60
STANDING_RIGHT_MAX = 127
STANDING_MIN_WIDTH = 20
WALKED_AT_LEAST = 24
RANDOM_MUSIC_LINES = 30000
# The landing sound peaks 8,000-12,000 over the music: heard when the
# recording goes this far past the music's own peak.
LANDING_OVER_MUSIC = 4000
MUSIC_PEAK_FRAMES = 44100 // 2
POLL_SECONDS = 0.05


def peak(path, first_frame=0):
    samples = recorded_samples(path, first_frame)
    return max(map(abs, samples)) if len(samples) else 0


def wait_recording(game, path, done, what):
    deadline = time.monotonic() + SOUND_START_SECONDS
    while not done():
        assert game.alive(), f"the game ended while waiting for {what}"
        assert time.monotonic() < deadline, f"{what} not recorded within {SOUND_START_SECONDS} s"
        time.sleep(POLL_SECONDS)


def check_first_frame(picture):
    # The mask strips. The top and bottom ones are black on our D3DX, which
    # the executable runs on (Wine's own D3DX reads the 1-bit mask bitmap
    # as white beyond its first 64 columns).
    assert left_strip_black(picture), "left strip x 0..62 not black"
    assert picture.region_is(BLACK, 576, 17, 639, 463, FUZZ), "right strip x 576..638, y 17..462 not black"
    assert picture.region_is(BLACK, 0, 0, 640, 15, FUZZ), "top strip rows 0..14 not black"
    assert picture.region_is(BLACK, 0, 465, 640, 480, FUZZ), "bottom strip rows 465..479 not black"
    # Above the background (screen y 16..31) and its black sky.
    assert picture.region_is(BLACK, 64, 17, 576, 31, FUZZ), "play field rows 17..30 not black"
    assert picture.region_is(BLACK, 64, 34, 576, 218, FUZZ), "sky rows 34..217 not black"
    assert frame_shown(picture), "the background is neither frame A nor frame B"
    assert picture.region_is(DEEP_BLUE, 160, BAND_Y, 576, BAND_Y + BAND_ROWS, FUZZ), "floor band not deep blue"
    box = player_box(picture)
    assert box, "no player on the floor"
    left, right = box[0], box[2]
    assert left >= PLAYFIELD_X and right <= STANDING_RIGHT_MAX and right - left >= STANDING_MIN_WIDTH, \
        f"standing player drawn at columns {left}..{right}, not inside 64..127"
    print(f"first frame: frame {frame_shown(picture)}, player at columns {left}..{right}")


def walked_right(picture):
    box = player_box(picture)
    return box is not None and box[0] >= PLAYFIELD_X + WALKED_AT_LEAST


def airborne(picture):
    return player_box(picture) is None and left_strip_black(picture)


def make_music(case, run_dir, tone):
    """The game's working directory, with the music file the case asks for."""
    music = os.path.join(run_dir, "bgm.mp3")
    if case == "play":
        shutil.copy(tone, music)
    elif case == "bgm-empty":
        open(music, "wb").close()
    elif case == "bgm-random":
        with open(music, "wb") as f:
            f.write(gzip.compress("".join(f"{n}\n" for n in range(1, RANDOM_MUSIC_LINES + 1)).encode(), 9, mtime=0))
    elif case == "bgm-directory":
        os.mkdir(music)
    elif case != "bgm-missing":
        sys.exit(f"unknown case {case}")


def main(exe, prefix, case, audio, tone=None):
    with tempfile.TemporaryDirectory(prefix="sprite-demo-wine-") as work:
        run_dir = os.path.join(work, "run")
        os.mkdir(run_dir)
        make_music(case, run_dir, tone)
        home = os.path.join(work, "home")
        # As on a fresh Windows: no DirectX runtime's D3DX to fall back on.
        extra_env = {"WINEDLLOVERRIDES": wine_env(prefix)["WINEDLLOVERRIDES"] + ";d3dx9_43=d"}
        server = None
        recorder = None
        if audio == "null":
            extra_env["HOME"] = null_audio_home(home)
        elif audio in ("lost", "restarted"):
            server = SoundServer(os.path.join(work, "sound-server"))
            extra_env.update(HOME=null_audio_home(home), PULSE_SERVER=server.address)
        try:
            with running_under_wine(exe, prefix, workdir=run_dir, extra_env=extra_env) as game:
                check_first_frame(wait_for(game, frame_shown, "first frame"))
                recording = None
                if server:
                    server.wait_until_playing(SOUND_START_SECONDS)
                    server.kill()
                    print("sound server killed while the game played into it")
                if audio == "restarted":
                    server.start_again()
                    server.wait_until_playing(SOUND_START_SECONDS)
                    print("sound server started again on its socket: the game plays into it again")
                    recording = os.path.join(work, "after-restart.raw")
                    recorder = server.record(recording)
                # The loop runs on after the music has started (or failed to,
                # or lost its device): the background goes on alternating.
                wait_for(game, lambda p: frame_shown(p) == "A", "background frame A")
                wait_for(game, lambda p: frame_shown(p) == "B", "background frame B")
                if case == "play":
                    game.key_down("Right")
                    picture = wait_for(game, walked_right, "the player walking right")
                    game.key_up("Right")
                    print(f"walked right: player at columns {player_box(picture)[0]}..{player_box(picture)[2]}")
                    if recording:
                        wait_recorded(game, recording, MUSIC_PEAK_FRAMES, timeout=SOUND_START_SECONDS)
                        music_peak = peak(recording)
                        assert music_peak > 0, "the music is not heard after the restart"
                        jumped_at = frames_recorded(recording)
                    game.key_down("x")
                    wait_for(game, airborne, "the player off the floor")
                    game.key_up("x")
                    print("jumped: floor band clear of the player")
                    # The landing sound, with or without a device behind it,
                    # does not hold the game up.
                    wait_for(game, lambda p: player_box(p) is not None, "the player landed")
                    if recording:
                        wait_recording(game, recording,
                                       lambda: peak(recording, jumped_at) >= music_peak + LANDING_OVER_MUSIC,
                                       "the landing after the restart")
                        print(f"the music (peak {music_peak}) and then the landing heard after the restart")
                escape_exits_zero(game)
        finally:
            if recorder:
                recorder.terminate()
                recorder.wait()
            if server:
                server.kill()

if __name__ == "__main__":
    main(*sys.argv[1:])
