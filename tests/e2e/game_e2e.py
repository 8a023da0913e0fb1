"""End-to-end checks of the real Linux program.

usage: game_e2e.py [--runner RUNNER] SPRITE_DEMO CASE [ARGUMENT...]
RUNNER runs a program built for another machine (run-under-qemu.sh for
arm64). Each case prints what it checked and exits 0 when it passed."""

import math
import os
import re
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from player_on_screen import hold_until, jump, player_box, wait_still  # noqa: E402
from screen import (BLACK, DESKTOP, SCREEN_H, SCREEN_W, WINDOW_MANAGERS, background, game_command,  # noqa: E402
                    on_runner, runner_arguments, running_game, sanitizer_env)
from sound_recording import (SAMPLE_RATE, frames_recorded, left_channel, sounding_spans,  # noqa: E402
                             wait_recorded)

DEEP_BLUE = background().deep_blue  # the floor's solid band, screen y 401-463
FLOOR_TOP = 368                    # the standing player's top edge
# The columns of the play field whose background rows tell the frames apart,
# right of the standing player.
STRIPES_X0, STRIPES_X1 = 150, 550
WALK_PIXELS = 30                   # how far each walk must take the player
LANDING_SOUND_FRAMES = SAMPLE_RATE * 123 // 1000


def mask_is_black(picture):
    return (picture.region_is(BLACK, 0, 0, 64, SCREEN_H) and picture.region_is(BLACK, 576, 0, SCREEN_W, SCREEN_H)
            and picture.region_is(BLACK, 0, 0, SCREEN_W, 16) and picture.region_is(BLACK, 0, 464, SCREEN_W, SCREEN_H))


def floor_shown(picture):
    return picture.pixel(300, 440) == DEEP_BLUE


def frame_shown(picture):
    """Which background frame the screen shows, row for row: "A", "B" or None."""
    return background().frame_shown(picture, STRIPES_X0, STRIPES_X1)


def case_startup_and_escape(exe):
    with running_game(exe) as game:
        game.focus()
        picture = game.wait_for(lambda p: mask_is_black(p) and floor_shown(p), what="the framed floor")
        box = player_box(picture)
        assert box and 64 <= box[0] and box[2] < 128 and FLOOR_TOP <= box[1] and box[3] <= 431, box
        print("first frame: black mask strips, the floor, the player standing at the left end", box)
        # Every uniform row of the background has frame A's colours or frame
        # B's: the stripes change colour every half second.
        for frame in ("A", "B", "A"):
            game.wait_for(lambda p: frame_shown(p) == frame, timeout=3, what=f"background frame {frame}")
        print("the stripes alternate between the two background frames")
        game.tap("Escape")
        code = game.wait_exit()
        assert code == 0, f"exit code {code}"
        print("Escape: exit code 0")


def case_terminate_request(exe):
    # The desktop asking the program to quit arrives as a close of the window.
    with running_game(exe) as game:
        game.window()
        game.wait_for(mask_is_black, what="the first frame")
        game.process.send_signal(signal.SIGTERM)
        code = game.wait_exit()
        assert code == 0, f"exit code {code}"
        print("close request: exit code 0")


def unanswered_display():
    """An X display number that no server holds now: above the screen
    harness's numbers, with neither a socket nor a lock file."""
    number = 59999
    while os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
        number -= 1
    return f":{number}"


def refused_start_line(exe, env, named, name="start"):
    """Runs the game to its end with only `env` besides PATH, the sanitizers'
    settings and no sound: it must exit 1 with one line naming `named`.
    Returns the line."""
    env = {**sanitizer_env(), "PATH": os.environ.get("PATH", ""), "SDL_AUDIODRIVER": "dummy", **env}
    result = subprocess.run(game_command(exe), env=env, capture_output=True, text=True, timeout=30)
    lines = result.stderr.splitlines()
    assert result.returncode == 1, f"{name}: exit code {result.returncode}: {result.stderr}"
    assert len(lines) == 1 and lines[0].startswith("sprite-demo: ") and named in lines[0], \
        f"{name}: {result.stderr!r}"
    return lines[0]


def case_no_display(exe):
    """Every way of having no display the player can see ends with exit code
    1 and one line naming what was missing; a library that would say more
    (libwayland, without XDG_RUNTIME_DIR, prints its own line) is never
    asked."""
    x = unanswered_display()
    rows = [
        ("an X display that does not answer", {"DISPLAY": x}, x),
        ("a Wayland socket named relative, without XDG_RUNTIME_DIR", {"WAYLAND_DISPLAY": "wayland-0"},
         "XDG_RUNTIME_DIR"),
        ("the same with SDL's Wayland driver chosen", {"WAYLAND_DISPLAY": "wayland-0", "SDL_VIDEODRIVER": "wayland"},
         "XDG_RUNTIME_DIR"),
        ("a Wayland socket by path with no compositor there", {"WAYLAND_DISPLAY": "/nonexistent/wayland-9"},
         "/nonexistent/wayland-9"),
        # The first display the player named is the one the line is about.
        ("both named, neither answering", {"DISPLAY": x, "WAYLAND_DISPLAY": "wayland-0"}, x),
        ("neither named", {}, "neither DISPLAY nor WAYLAND_DISPLAY"),
    ]
    for name, display_env, named in rows:
        print(f"{name}: exit code 1 and one line:", refused_start_line(exe, display_env, named, name))


def walked(picture, x, direction):
    box = player_box(picture)
    return box is not None and (box[0] - x) * direction > WALK_PIXELS


def case_walk_and_jump(exe):
    with running_game(exe) as game:
        game.focus()
        start = wait_still(game, what="the player standing")
        x = start[0]
        for key, direction in [("Right", +1), ("l", +1), ("Left", -1), ("h", -1)]:
            # Held until the walk shows, then the player must stop where it is.
            hold_until(game, key, lambda p, x=x, direction=direction: walked(p, x, direction),
                       what=f"{key}: a walk of more than {WALK_PIXELS} px")
            box = wait_still(game, what=f"{key}: the player stopping once the key is up")
            moved = box[0] - x
            assert moved * direction > WALK_PIXELS, f"{key}: moved {moved} px"
            assert box[3] == start[3], f"{key}: left the floor {box}"
            print(f"{key}: moved {moved:+d} px")
            x = box[0]

        highest, landed = jump(game, wait_still(game))
        assert start[1] - highest > 40, f"X: rose only {start[1] - highest} px"
        assert landed[3] == start[3], f"X: did not come back to the floor {landed}"
        print(f"X: rose at least {start[1] - highest} px and landed back on the floor")
        game.tap("Escape")
        assert game.wait_exit() == 0


def case_landing_sound(exe):
    with running_game(exe, extra_env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": "sound.raw"}) as game:
        game.focus()
        game.wait_for(floor_shown, what="the first frame")
        recording = os.path.join(game.workdir, "sound.raw")
        wait_recorded(game, recording, SAMPLE_RATE // 10)
        assert not any(left_channel(recording)), "silent before the jump (no bgm.mp3)"
        floor = wait_still(game)
        for _ in range(2):
            jump(game, floor)
            # The sound starts on the landing frame, which the screen has
            # shown: what is recorded from now on holds all of it and then
            # silence, so a late or doubled sound would show.
            wait_recorded(game, recording, frames_recorded(recording) + LANDING_SOUND_FRAMES + SAMPLE_RATE // 2)
            wait_still(game)
        spans = sounding_spans(left_channel(recording))
        assert len(spans) == 2, f"expected one landing sound per jump, heard {spans}"
        for first, last in spans:
            length_ms = (last - first) * 1000 / SAMPLE_RATE
            # Two bursts within 123 ms; the quiet tail between them is shorter than 20 ms.
            assert 80 < length_ms < 140, f"landing sound lasted {length_ms:.0f} ms"
        print("one landing sound per jump:", [(round(a / SAMPLE_RATE, 2), round(b / SAMPLE_RATE, 2)) for a, b in spans])
        game.tap("Escape")
        assert game.wait_exit() == 0


def longest_silence(samples):
    longest = run = 0
    for value in samples:
        run = run + 1 if value == 0 else 0
        longest = max(longest, run)
    return longest


def case_music(exe):
    # The music is looked for in the working directory, not beside the executable.
    with tempfile.TemporaryDirectory(prefix="sprite-demo-music-") as workdir:
        wav = os.path.join(workdir, "tone.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", wav, "synth", "0.5", "sine", "440", "gain", "-6"],
                       check=True, capture_output=True)
        subprocess.run(["lame", "--quiet", wav, os.path.join(workdir, "bgm.mp3")], check=True)
        with running_game(exe, workdir=workdir,
                          extra_env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": "music.raw"}) as game:
            game.focus()
            game.wait_for(floor_shown, what="the first frame")
            recording = os.path.join(workdir, "music.raw")
            wait_recorded(game, recording, SAMPLE_RATE * 5 // 2)  # five passes of the half-second tone
            tail = left_channel(recording, SAMPLE_RATE // 2)
            assert len(tail) > SAMPLE_RATE, "recording too short"
            quiet = longest_silence(tail)
            assert quiet < SAMPLE_RATE // 100, f"a gap of {quiet} frames in the looping music"
            print(f"bgm.mp3 loops from the working directory: {len(tail) / SAMPLE_RATE:.1f} s without a gap")
            game.tap("Escape")
            assert game.wait_exit() == 0


JOINED_TONES = {"left": 660, "right": 990}  # the stereo part of make_joined_mp3.sh's default file
MIXED_TONES = (440, 550, 660, 990)          # its mono parts' tones and the stereo part's
JOINED_HEARD_SECONDS = 5                    # two and a half passes of the two-second file


def tone_shares(samples, tones, block=SAMPLE_RATE // 10):
    """Each tone's share of the tones' energy in the samples: Goertzel over
    blocks of a tenth of a second, summed, so the passes' phases never cancel."""
    energies = dict.fromkeys(tones, 0.0)
    for hz in tones:
        k = 2 * math.cos(2 * math.pi * hz / SAMPLE_RATE)
        for start in range(0, len(samples) - block + 1, block):
            s1 = s2 = 0.0
            for x in samples[start:start + block]:
                s1, s2 = x + k * s1 - s2, s1
            energies[hz] += s1 * s1 + s2 * s2 - k * s1 * s2
    total = sum(energies.values()) or 1.0
    return {hz: energy / total for hz, energy in energies.items()}


def case_music_mono_stereo_mono(exe):
    """A bgm.mp3 joined from mono, stereo and mono parts: the stereo part is
    heard, its two tones each on its own channel."""
    with tempfile.TemporaryDirectory(prefix="sprite-demo-joined-") as workdir:
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "make_joined_mp3.sh")
        subprocess.run(["sh", script, os.path.join(workdir, "bgm.mp3"), os.path.join(workdir, "joined.pcm"),
                        os.path.join(workdir, "joined.parts"), "44100"], check=True)
        recording = os.path.join(workdir, "music.raw")
        with running_game(exe, workdir=workdir,
                          extra_env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": "music.raw"}) as game:
            game.focus()
            wait_recorded(game, recording, JOINED_HEARD_SECONDS * SAMPLE_RATE, timeout=60)
            game.tap("Escape")
            assert game.wait_exit() == 0
        with open(recording, "rb") as f:
            data = f.read(JOINED_HEARD_SECONDS * SAMPLE_RATE * 4)
    frames = memoryview(data).cast("h")
    left = tone_shares(frames[0::2], MIXED_TONES)
    right = tone_shares(frames[1::2], MIXED_TONES)
    print("left:", {hz: round(share, 2) for hz, share in left.items()},
          "right:", {hz: round(share, 2) for hz, share in right.items()})
    # Playing whole, each channel's stereo tone has half its energy; the other's has none.
    assert left[JOINED_TONES["left"]] > 0.25 and right[JOINED_TONES["right"]] > 0.25, "the stereo part is not heard"
    assert left[JOINED_TONES["right"]] < 0.05 and right[JOINED_TONES["left"]] < 0.05, "the channels are mixed"
    print("the stereo part of a mono/stereo/mono bgm.mp3 is heard, each tone on its channel; Escape: exit code 0")


PLAYER_BOX = (64, 368, 128, 432)  # the standing player's cell at the start, frame pixels


def reference_frames(exe):
    """Both background frames as the game shows them on a 640 x 480 screen."""
    frames = []
    with running_game(exe) as game:
        game.window()
        for frame in ("A", "B"):
            frames.append(game.wait_for(lambda p: mask_is_black(p) and frame_shown(p) == frame,
                                        what=f"the 640 x 480 frame with background frame {frame}"))
    return frames


def case_frames_as_reference(exe, reference):
    """The program shows both background frames, player and mask strips
    included, byte for byte as the reference program (the same game built for
    the build machine) shows them, and Escape ends it quietly."""
    frames = reference_frames(os.path.abspath(reference))
    with running_game(exe) as game:
        game.focus()
        for name, frame in zip("AB", frames):
            game.wait_for(lambda p: p.data == frame.data, timeout=20,
                          what=f"background frame {name} byte for byte as the reference shows it")
        print("both background frames with the player standing: byte for byte the reference program's")
        game.escape_ends_quietly()
        print("Escape: exit code 0, nothing on standard error")


def expected_placement(width, height):
    scale = max(1, min(width // SCREEN_W, height // SCREEN_H))
    return scale, (width - SCREEN_W * scale) // 2, (height - SCREEN_H * scale) // 2


def scaled_row(row, scale):
    if scale == 1:
        return row
    return b"".join(row[i:i + 3] * scale for i in range(0, len(row), 3))


def shows_frame_scaled(picture, frame, scale, x, y):
    """Whether the screen shows `frame` with every pixel a scale x scale block
    at (x, y), outside the player's box."""
    box_left, box_top, box_right, box_bottom = PLAYER_BOX
    for fy in range(SCREEN_H):
        spans = [(0, SCREEN_W)]
        if box_top <= fy < box_bottom:
            spans = [(0, box_left), (box_right, SCREEN_W)]
        for x0, x1 in spans:
            want = scaled_row(frame.row(fy, x0, x1), scale)
            for k in range(scale):
                if picture.row(y + fy * scale + k, x + x0 * scale, x + x1 * scale) != want:
                    return False
    return True


def black_around(picture, scale, x, y):
    right, bottom = x + SCREEN_W * scale, y + SCREEN_H * scale
    w, h = picture.width, picture.height
    return all(x0 >= x1 or y0 >= y1 or picture.region_is(BLACK, x0, y0, x1, y1)
               for x0, y0, x1, y1 in ((0, 0, w, y), (0, bottom, w, h), (0, y, x, bottom), (right, y, w, bottom)))


def check_scaled(exe, width, height, window_manager, server_args=()):
    """The game covers a width x height screen under `window_manager` (a name
    of screen.WINDOW_MANAGERS, or None): the frame scaled by the largest
    whole factor and centred, pixel for pixel, black around it, and no pixel
    of the desktop, a panel or a title bar anywhere."""
    frames = reference_frames(exe)
    scale, x, y = expected_placement(width, height)
    with running_game(exe, screen_size=(width, height), window_manager=window_manager,
                      server_args=server_args) as game:
        game.focus()
        # Each capture is one moment; one showing half of a background swap
        # matches neither frame, so a few are allowed.
        shown = game.wait_for(lambda p: any(shows_frame_scaled(p, f, scale, x, y) for f in frames)
                              and black_around(p, scale, x, y),
                              timeout=20, what=f"the frame x{scale} at +{x}+{y}, black around it")
        desktop = shown.bounding_box([DESKTOP], 0, 0, width, height)
        assert desktop is None, f"the desktop shows at {desktop}"
        print(f"{width} x {height}, {window_manager or 'no window manager'}: the 640 x 480 frame x{scale} at "
              f"+{x}+{y}, pixel for pixel outside the player's box, black around, no desktop")
        game.tap("Escape")
        code = game.wait_exit()
        assert code == 0, f"exit code {code}"
        print("Escape: exit code 0")


def scaled_case(exe, size, window_manager):
    """The case scaled-WIDTHxHEIGHT-MANAGER, MANAGER a name of
    screen.WINDOW_MANAGERS or "bare" for none."""
    width, height = (int(n) for n in size.split("x"))
    check_scaled(exe, width, height, None if window_manager == "bare" else window_manager)


def case_scaled_1920x1080_no_shared_memory(exe):
    """A display that cannot share memory with the game (as a remote one):
    frames go through SDL's window surface instead."""
    check_scaled(exe, 1920, 1080, "openbox", server_args=("-extension", "MIT-SHM"))


CASES = {name[len("case_"):].replace("_", "-"): fn for name, fn in globals().items() if name.startswith("case_")}
SCALED_CASE = re.compile(r"scaled-(\d+x\d+)-(bare|" + "|".join(WINDOW_MANAGERS) + ")$")

if __name__ == "__main__":
    runner, (executable, case, *arguments) = runner_arguments(sys.argv[1:])
    scaled = SCALED_CASE.match(case)
    if case in CASES:
        CASES[case](on_runner(runner, executable), *arguments)
    elif scaled:
        scaled_case(on_runner(runner, executable), *scaled.groups())
    else:
        sys.exit(f"unknown case {case}")
