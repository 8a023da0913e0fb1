#!/bin/sh
# Runs the real sprite-demo.exe under Wine with a variable-bit-rate bgm.mp3
# whose halves differ (1.5 s at 1 kHz, then 1.5 s at 2 kHz) and checks that
# both halves are heard: Wine's audio goes to a WAVE file through ALSA's file
# plugin, and each tone's share of the two tones' energy in it must be at
# least a quarter (half each when the track plays whole; a player that stops
# inside the first half leaves the second tone near nothing).
#
# Usage: music_under_wine_test.sh EXE PREFIX_DIR
#
# Polls wait for a state with a generous deadline; no check depends on how
# fast the machine runs.
set -eu
exe=$1 prefix=$2
scripts=$(cd "$(dirname "$0")/../../scripts/wine" && pwd)
WINE_TEST_PREFIX=$prefix
. "$scripts/wine-env.sh"
. "$scripts/xvfb-session.sh"

DEADLINE_SECONDS=90
POLL_SECONDS=0.2
HALF_SECONDS=1.5
# Two and a half passes of the track: both halves of every pass but the last.
HEARD_SECONDS=8
WAVE_HEADER_BYTES=44
MIN_SHARE_PERCENT=25

work=$(mktemp -d)
game_pid=
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    stop_session
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    grep -v '^ALSA lib' "$work/wine.log" 2>/dev/null | tail -n 20 || true
    exit 1
}

# The track, encoded as most music is: lame's default variable bit rate.
mkdir -p "$work/run" "$work/home"
sox -n -r 44100 -c 2 -b 16 "$work/low.wav" synth "$HALF_SECONDS" sine 1000 gain -6
sox -n -r 44100 -c 2 -b 16 "$work/high.wav" synth "$HALF_SECONDS" sine 2000 gain -6
sox "$work/low.wav" "$work/high.wav" "$work/track.wav"
lame --quiet -V 2 "$work/track.wav" "$work/run/bgm.mp3"

# Wine's default ALSA device writes what it plays to a file.
capture=$work/capture.wav
cat >"$work/home/.asoundrc" <<ALSA
pcm.!default { type file slave.pcm "null" file "$capture" format "wav" }
ctl.!default { type hw card 0 }
ALSA
export HOME="$work/home"

start_xvfb
cd "$work/run"
wine "$exe" >"$work/wine.log" 2>&1 &
game_pid=$!

# Bytes per second from the capture's header, once it is written.
start=$(date +%s)
need=
while :; do
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before ${HEARD_SECONDS}s of sound were played"
    size=$(stat -c %s "$capture" 2>/dev/null || echo 0)
    if [ -z "$need" ] && [ "$size" -ge "$WAVE_HEADER_BYTES" ]; then
        byte_rate=$(od -An -tu4 -j28 -N4 "$capture" | tr -d ' ')
        need=$((WAVE_HEADER_BYTES + byte_rate * HEARD_SECONDS))
    fi
    [ -n "$need" ] && [ "$size" -ge "$need" ] && break
    [ $(($(date +%s) - start)) -lt $DEADLINE_SECONDS ] || fail "no ${HEARD_SECONDS}s of sound within ${DEADLINE_SECONDS}s"
    sleep $POLL_SECONDS
done

xdotool key Escape
start=$(date +%s)
while kill -0 "$game_pid" 2>/dev/null; do
    [ $(($(date +%s) - start)) -lt $DEADLINE_SECONDS ] || fail "still running ${DEADLINE_SECONDS}s after Escape"
    sleep $POLL_SECONDS
done
rc=0
wait "$game_pid" || rc=$?
game_pid=
[ "$rc" -eq 0 ] || fail "exit code $rc after Escape, not 0"

# The file plugin leaves the header's lengths at zero: read to the end.
band_rms() {
    sox --ignore-length "$capture" -n sinc "$1" stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }'
}
low=$(band_rms 800-1200)
high=$(band_rms 1800-2200)
shares=$(awk -v l="$low" -v h="$high" 'BEGIN {
    t = l * l + h * h
    if (t == 0) { print "0 0"; exit }
    printf "%d %d\n", 100 * l * l / t + 0.5, 100 * h * h / t + 0.5 }')
low_share=${shares% *} high_share=${shares#* }
echo "heard: 1 kHz ${low_share}%, 2 kHz ${high_share}% of the two tones' energy (RMS $low and $high)"
[ "$low_share" -ge "$MIN_SHARE_PERCENT" ] || fail "the first half (1 kHz) is not heard"
[ "$high_share" -ge "$MIN_SHARE_PERCENT" ] || fail "the second half (2 kHz) is not heard"
echo "both halves heard, exit code 0 after Escape"
