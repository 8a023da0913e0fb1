#!/usr/bin/env bash
# Builds the benchmarks and the frame-pacing tool and prints one table: each
# figure beside its limit, measured in the same run, as a ratio. It reports;
# it never fails for a slow machine. The real program is measured at several
# screen sizes, under openbox and without a window manager, its sound
# through PulseAudio and through PipeWire. Needs Xvfb, openbox, xdotool, sox,
# lame, pulseaudio, pipewire-pulse, wireplumber and dbus-daemon (and, for the
# comparison with SDL's own sprite test, Debian's libsdl2-tests).
# The Windows build's rows follow, measured under Wine by bench/run-windows.sh,
# and the web page's, in chromium, by bench/web/web_figures.mjs.
#   bench/run-all.sh [BUILD_DIR]     default build-measure
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$repo/build-measure}")"
(cd "$repo" && cmake --preset linux-measure -B "$build" >/dev/null)
cmake --build "$build" --target frame_composition_bench mixer_bench landing_latency frame_pacing frame_pacing_window_surface \
  sleep_loop_floor bench_fixtures >/dev/null

# The music fixtures (bench/CMakeLists.txt) are made there too.
data="$build/bench-data"

"$build/bench/frame_composition_bench" --benchmark_format=json --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true >"$data/frame.json" 2>/dev/null
"$build/bench/mixer_bench" "$data/tone.mp3" --benchmark_format=json --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true >"$data/mixer.json" 2>/dev/null
SDL_AUDIODRIVER=dummy "$build/bench/landing_latency" >"$data/latency.txt"

echo "load before the run: $(uptime)"
python3 "$repo/bench/measure_linux.py" "$build" "$data"

# The Windows build, under Wine in the same run: rows of its own.
echo
bash "$repo/bench/run-windows.sh" "$build-win"

# The web page, in Debian's chromium headless, in the same run: rows of its own.
echo
(cd "$repo" && cmake --preset web -B "$build-web" >/dev/null)
cmake --build "$build-web" --target sprite-demo sprite-demo-announced kit_test_fixtures >/dev/null
node "$repo/bench/web/web_figures.mjs" "$build-web"
