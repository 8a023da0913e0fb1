#!/bin/sh
# The kit's sound output on a sound server that plays at the real pace:
# fifty landing sounds, each of which must reach the device, and a run of
# music with landings, over which the device must go on being fed. Prints
# the latency and underrun figures; fails only when sound stops reaching the
# device (a slow machine shows in the figures, not as a failure). By hand,
# with SECONDS=600, it is the ten-minute soak.
#
# Usage: sound_under_wine_test.sh LATENCY_EXE PREFIX_DIR SILENT_MP3 MUSIC_MP3 SECONDS
set -eu
exe=$1 prefix=$2 silence=$3 music=$4 seconds=$5
scripts=$(cd "$(dirname "$0")/../../scripts/wine" && pwd)
WINE_TEST_PREFIX=$prefix
. "$scripts/wine-env.sh"
. "$scripts/null-sound-server.sh"

# Sound that stopped reaching the device for this long in all is a fault,
# not a machine's hiccup.
MAX_LAG_MS=2000

work=$(mktemp -d)
cleanup() {
    stop_null_sound_server
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
start_null_sound_server "$work/sound-server"
export DISPLAY=

mkdir -p "$work/latency" "$work/soak"
cp "$silence" "$work/latency/bgm.mp3"
cp "$music" "$work/soak/bgm.mp3"
(cd "$work/latency" && wine "$exe") >"$work/latency.txt" 2>/dev/null || fail "a landing sound did not reach the device"
cat "$work/latency.txt"
(cd "$work/soak" && wine "$exe" soak "$seconds") >"$work/soak.txt" 2>/dev/null || fail "the device stopped taking sound"
cat "$work/soak.txt"
lag=$(sed -n 's/^played_behind_clock_ms //p' "$work/soak.txt")
[ -n "$lag" ] || fail "no soak figures"
awk -v lag="$lag" -v max="$MAX_LAG_MS" 'BEGIN { exit !(lag < max) }' ||
    fail "the device played ${lag} ms less than the clock ran"
echo "sound kept reaching the device for ${seconds} s"
