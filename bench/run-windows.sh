#!/usr/bin/env bash
# The Windows build's figures, measured under Wine in one run and printed as
# rows of the benchmark table: frame pacing with the kit's timer period and
# without it, whole-process CPU against a bare Direct3D 9 clear-and-present
# loop on the same screens, the loop's clock and sleeps alone, start-up, and
# the landing sound's latency and underruns with sound played at the real
# pace (and the sound server's output recorded). It reports; it never fails
# for a slow machine. Called by bench/run-all.sh; needs Wine, Xvfb, openbox,
# pulseaudio and its utilities, sox and lame.
#   bench/run-windows.sh [BUILD_DIR]     default build-measure-win
#   WINE_SOUND_SOAK_SECONDS=600 bench/run-windows.sh    the ten-minute sound soak
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$repo/build-measure-win}")"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-i686.cmake" >/dev/null
cmake --build "$build" --target frame_pacing_windows frame_pacing_windows_default_period bare_present_loop \
  frame_pacing_windows_d3dx_reference sprite-demo landing_latency_windows timer_granularity >/dev/null

data="$build/bench-data"
mkdir -p "$data"
# Music fixtures, made once: silence (the landing sound is then the only
# sound the latency trials see) and a 10 s tone.
if [ ! -f "$data/silence.mp3" ]; then
  sox -n -r 44100 -c 2 -b 16 "$data/silence.wav" trim 0 10
  lame --quiet "$data/silence.wav" "$data/silence.mp3"
fi
if [ ! -f "$data/tone.mp3" ]; then
  sox -n -r 44100 -c 2 -b 16 "$data/tone.wav" synth 10 sine 440 vol 0.5
  lame --quiet "$data/tone.wav" "$data/tone.mp3"
fi
if [ ! -d "$build/wine-prefix" ]; then
  sh "$repo/scripts/wine/prepare-prefix.sh" "$build/wine-prefix" >/dev/null 2>&1
fi

python3 "$repo/bench/report_table.py" --windows "$build" "$data"
