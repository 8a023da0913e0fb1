#!/bin/sh
# Switching away from the full-screen game and back, end to end: the real
# sprite-demo.exe under Wine with openbox on a private 640 x 480 Xvfb screen.
# Another window is activated over the game for two seconds, then the game
# again: the game's picture comes back (its device was lost and reset on the
# way), Right still walks the player, and Escape exits with code 0.
#
# Usage: switch_away_under_wine_test.sh EXE PREFIX_DIR TONE_MP3
#
# Polls wait for a state with a generous deadline; no check depends on how
# fast the machine renders.
set -eu
exe=$1 prefix=$2 tone=$3
scripts=$(cd "$(dirname "$0")/../../scripts/wine" && pwd)
WINE_TEST_PREFIX=$prefix
. "$scripts/wine-env.sh"
. "$scripts/xvfb-session.sh"

DEADLINE_SECONDS=90
POLL_SECONDS=0.2
AWAY_SECONDS=2
FUZZ=2
BLACK='rgb(0,0,0)'
DEEP_BLUE='rgb(32,0,176)'
COVER='rgb(200,40,40)'
# Fixed parts of the game's picture in every frame: the left mask strip,
# the deep-blue stripe of both background frames, and the floor band the
# player stands in (checked right of the player's start).
LEFT_STRIP='63 480 0 0'
STRIPE='400 1 150 344'
FLOOR='300 25 260 404'
BAND_Y=404
BAND_ROWS=25
PLAYFIELD_X=64
PLAYFIELD_WIDTH=512
WALKED_AT_LEAST=24

work=$(mktemp -d)
log=$work/wine.log
game_pid=
cover_pid=
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$cover_pid" ] && kill "$cover_pid" 2>/dev/null || true
    stop_session
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    [ -f "$work/shot.png" ] && cp "$work/shot.png" "$prefix/../failed-switch-away.png" 2>/dev/null || true
    grep -v '^ALSA lib' "$log" 2>/dev/null | tail -n 20 || true
    exit 1
}

game_running() { kill -0 "$game_pid" 2>/dev/null; }

# region_matches with the region given as one "W H X Y" word list.
shows() {
    set -- "$1" $2 "$3"
    region_matches "$1" "$2" "$3" "$4" "$5" "$6" "$FUZZ"
}

game_picture() {
    shows "$1" "$LEFT_STRIP" "$BLACK" && shows "$1" "$STRIPE" "$DEEP_BLUE" && shows "$1" "$FLOOR" "$DEEP_BLUE"
}
cover_picture() { shows "$1" '400 300 120 90' "$COVER"; }
player_x() {
    box=$(foreign_box "$1" "$PLAYFIELD_WIDTH" "$BAND_ROWS" "$PLAYFIELD_X" "$BAND_Y" "$DEEP_BLUE" "$FUZZ")
    [ "$box" != none ] && echo "${box%% *}"
}
walked_right() {
    x=$(player_x "$1") && [ "$x" -ge $((start_x + WALKED_AT_LEAST)) ]
}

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

run_dir=$work/run
mkdir -p "$run_dir"
cp "$tone" "$run_dir/bgm.mp3"
NULL_AUDIO_HOME=$work/home
. "$scripts/null-audio.sh"

start_xvfb
start_window_manager
cd "$run_dir"
wine "$exe" >"$log" 2>&1 &
game_pid=$!
wait_for "the game's picture" game_picture
start_x=$(player_x "$work/shot.png") || fail "no player on the floor"
echo "game shown, player at column $start_x"

# Find the game's X window while it is in front, then put another over it.
game_window=$(xdotool getactivewindow) || fail "no active window with the game in front"
convert -size 640x480 "xc:$COVER" "$work/cover.png"
display -title cover -geometry 640x480+0+0 "$work/cover.png" &
cover_pid=$!
cover_window=$(xdotool search --sync --name '^cover$' | head -n 1)
xdotool windowactivate --sync "$cover_window" 2>/dev/null || xdotool windowactivate "$cover_window"
wait_for "the other window over the game" cover_picture
echo "switched away: the other window is shown"
sleep "$AWAY_SECONDS"

xdotool windowactivate "$game_window" 2>/dev/null || xdotool windowmap "$game_window"
wait_for "the game's picture after switching back" game_picture
echo "switched back: the game's picture is shown again"

xdotool keydown Right
wait_for "the player walking right after switching back" walked_right
xdotool keyup Right
echo "walked right: player at column $(player_x "$work/shot.png")"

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
