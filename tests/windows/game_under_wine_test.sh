#!/bin/sh
# Runs the real sprite-demo.exe under Wine on a private 640 x 480 Xvfb screen
# and checks what a player sees: the first frame's black frame, stripes and
# standing player at their pixels, the background alternating (the loop runs
# on after the music started), walking under Right, jumping under X, and exit
# code 0 on Escape.
#
# Usage: game_under_wine_test.sh EXE PREFIX_DIR CASE AUDIO [TONE_MP3]
#   CASE: play (bgm.mp3 is TONE_MP3, keys are tested), or one of the broken
#   music files: bgm-missing, bgm-empty, bgm-random, bgm-directory.
#   AUDIO: null (an audio device that plays into nothing) or none (a machine
#   without an audio device).
#
# Polls wait for a state with a generous deadline; no check depends on how
# fast the machine renders.
set -eu
exe=$1 prefix=$2 case=$3 audio=$4 tone=${5:-}
scripts=$(cd "$(dirname "$0")/../../scripts/wine" && pwd)
WINE_TEST_PREFIX=$prefix
. "$scripts/wine-env.sh"
. "$scripts/xvfb-session.sh"

DEADLINE_SECONDS=90
POLL_SECONDS=0.2

BLACK='rgb(0,0,0)'
DEEP_BLUE='rgb(32,0,176)'
FUZZ=2

# Screen rows inside the background's stripes (image row + 32), with the
# colour of each in frame A and frame B. Rows next to a stripe's edge are
# left out: Wine's sprite sampling blends a row with its neighbour there.
STRIPES='
238 rgb(64,64,255) rgb(176,176,176)
246 rgb(80,128,255) rgb(255,255,255)
257 rgb(64,64,255) rgb(176,176,176)
270 rgb(80,128,255) rgb(255,255,255)
288 rgb(64,64,255) rgb(176,176,176)
312 rgb(80,128,255) rgb(255,255,255)
344 rgb(32,0,176) rgb(32,0,176)
370 rgb(64,64,255) rgb(176,176,176)
381 rgb(80,128,255) rgb(255,255,255)
'
# The solid deep-blue band that the standing player's legs stand in.
BAND_Y=404
BAND_ROWS=25
PLAYFIELD_X=64
PLAYFIELD_WIDTH=512
STANDING_RIGHT_MAX=127
WALKED_AT_LEAST=24

work=$(mktemp -d)
log=$work/wine.log
game_pid=
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    stop_session
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    [ -f "$work/shot.png" ] && cp "$work/shot.png" "$prefix/../failed-$case.png" 2>/dev/null || true
    grep -v '^ALSA lib' "$log" 2>/dev/null | tail -n 20 || true
    exit 1
}

game_running() { kill -0 "$game_pid" 2>/dev/null; }

# Which background frame FILE shows: "A", "B", or "" when the stripes are
# not those of either frame.
shown_frame() {
    frame=
    while read -r y a b; do
        [ -n "$y" ] || continue
        if region_matches "$1" 400 1 150 "$y" "$a" "$FUZZ" && [ "$frame" != B ]; then
            [ "$a" = "$b" ] || frame=A
        elif region_matches "$1" 400 1 150 "$y" "$b" "$FUZZ" && [ "$frame" != A ]; then
            frame=B
        else
            echo ""
            return
        fi
    done <<EOF
$STRIPES
EOF
    echo "$frame"
}

player_box() { foreign_box "$1" "$PLAYFIELD_WIDTH" "$BAND_ROWS" "$PLAYFIELD_X" "$BAND_Y" "$DEEP_BLUE" "$FUZZ"; }

# Polls screenshots until the named condition holds for one of them.
wait_for() {
    what=$1
    shift
    start=$(date +%s)
    while :; do
        game_running || fail "the game ended while waiting for $what"
        screenshot "$work/shot.png" && "$@" "$work/shot.png" && return 0
        [ $(($(date +%s) - start)) -lt $DEADLINE_SECONDS ] || fail "no $what within ${DEADLINE_SECONDS}s"
        sleep $POLL_SECONDS
    done
}

is_frame() { [ "$(shown_frame "$2")" = "$1" ]; }
is_frame_a() { is_frame A "$1"; }
is_frame_b() { is_frame B "$1"; }

check_first_frame() {
    f=$1
    # The side mask strips. Under Wine each strip's last column blends with
    # its neighbour texel, and the top and bottom strips are not black: Wine's
    # D3DX misreads the 1-bit mask bitmap beyond its first 64 columns. So the
    # right strip is checked between the top and bottom strips only.
    region_matches "$f" 63 480 0 0 "$BLACK" "$FUZZ" || fail "left strip x 0..62 not black"
    region_matches "$f" 63 446 576 17 "$BLACK" "$FUZZ" || fail "right strip x 576..638, y 17..462 not black"
    # Above the background (screen y 16..31) and its black sky.
    region_matches "$f" 512 14 64 17 "$BLACK" "$FUZZ" || fail "play field rows 17..30 not black"
    region_matches "$f" 512 184 64 34 "$BLACK" "$FUZZ" || fail "sky rows 34..217 not black"
    [ -n "$(shown_frame "$f")" ] || fail "stripes are neither frame A nor frame B"
    region_matches "$f" 416 "$BAND_ROWS" 160 "$BAND_Y" "$DEEP_BLUE" "$FUZZ" || fail "floor band not deep blue"
    box=$(player_box "$f")
    [ "$box" != none ] || fail "no player on the floor"
    set -- $box
    [ "$1" -ge "$PLAYFIELD_X" ] && [ "$2" -le "$STANDING_RIGHT_MAX" ] && [ $(($2 - $1)) -ge 20 ] ||
        fail "standing player drawn at columns $1..$2, not inside 64..127"
    echo "first frame: frame $(shown_frame "$f"), player at columns $1..$2"
}

walked_right() {
    box=$(player_box "$1")
    [ "$box" != none ] && [ "${box%% *}" -ge $((PLAYFIELD_X + WALKED_AT_LEAST)) ]
}
airborne() {
    [ "$(player_box "$1")" = none ] && region_matches "$1" 63 480 0 0 "$BLACK" "$FUZZ"
}

# The game's working directory, with the music file the case asks for.
run_dir=$work/run
mkdir -p "$run_dir"
case $case in
    play) cp "$tone" "$run_dir/bgm.mp3" ;;
    bgm-missing) ;;
    bgm-empty) : >"$run_dir/bgm.mp3" ;;
    bgm-random) seq 1 30000 | gzip -n -9 >"$run_dir/bgm.mp3" ;;
    bgm-directory) mkdir "$run_dir/bgm.mp3" ;;
    *) echo "unknown case $case" >&2; exit 2 ;;
esac

if [ "$audio" = null ]; then
    NULL_AUDIO_HOME=$work/home
    . "$scripts/null-audio.sh"
fi

start_xvfb
cd "$run_dir"
wine "$exe" >"$log" 2>&1 &
game_pid=$!

frame_shown() { [ -n "$(shown_frame "$1")" ]; }
wait_for "first frame" frame_shown
check_first_frame "$work/shot.png"
# The loop runs on after the music has started (or failed to): the
# background goes on alternating.
wait_for "background frame A" is_frame_a
wait_for "background frame B" is_frame_b

if [ "$case" = play ]; then
    xdotool keydown Right
    wait_for "the player walking right" walked_right
    xdotool keyup Right
    echo "walked right: player at columns $(player_box "$work/shot.png")"
    xdotool keydown x
    wait_for "the player off the floor" airborne
    xdotool keyup x
    echo "jumped: floor band clear of the player"
fi

xdotool key Escape
start=$(date +%s)
while game_running; do
    [ $(($(date +%s) - start)) -lt $DEADLINE_SECONDS ] || fail "still running ${DEADLINE_SECONDS}s after Escape"
    sleep $POLL_SECONDS
done
rc=0
wait "$game_pid" || rc=$?
game_pid=
[ "$rc" -eq 0 ] || fail "exit code $rc after Escape, not 0"
echo "exit code 0 after Escape"
