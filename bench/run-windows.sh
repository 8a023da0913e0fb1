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
(cd "$repo" && cmake --preset windows -B "$build" >/dev/null)
cmake --build "$build" --target frame_pacing_windows frame_pacing_windows_default_period bare_present_loop \
  frame_pacing_windows_d3dx_reference sprite-demo landing_latency_windows timer_granularity bench_windows_fixtures >/dev/null

# The music fixtures (bench/windows/CMakeLists.txt) are made there too.
data="$build/bench-data"
if [ ! -d "$build/wine-prefix" ]; then
  python3 "$repo/tests/support/wine_env.py" prepare "$build/wine-prefix" >/dev/null 2>&1
fi

python3 "$repo/bench/measure_windows.py" "$build" "$data"
