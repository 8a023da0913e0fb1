#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (all
# three at once), starting from seeds that fuzz/make_seeds.py makes afresh
# and the inputs kept in fuzz/seeds/ because they once found a fault.
# Fails when any target finds a crash, leak, hang (an input over 10 s) or
# sanitizer report; the input that did it is kept under build-fuzz/artifacts/.
#   fuzz/run.sh SECONDS
set -euo pipefail
seconds=${1:?usage: fuzz/run.sh SECONDS}
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build-fuzz"

(cd "$repo" && cmake --preset linux-fuzz >/dev/null)
targets=(wave_decode_fuzz:wave dib_decode_fuzz:dib music_decode_fuzz:music)
names=()
for entry in "${targets[@]}"; do names+=("${entry%%:*}"); done
cmake --build "$build" --target "${names[@]}"

mkdir -p "$build/artifacts" "$build/logs"
# Made for every run from the script, so a seed always has the shape the
# script says; a stale one is never fuzzed.
rm -rf "$build/seeds"
python3 "$repo/fuzz/make_seeds.py" "$build/seeds"
pids=()
for entry in "${targets[@]}"; do
  name=${entry%%:*} seeds=${entry##*:}
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  # New inputs go to the working corpus; the seeds stay as made. Inputs
  # that once found a fault are kept by hand in fuzz/seeds/.
  kept=()
  if [ -d "$repo/fuzz/seeds/$seeds" ]; then kept=("$repo/fuzz/seeds/$seeds"); fi
  "$build/fuzz/$name" "$corpus" "$build/seeds/$seeds" "${kept[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
    >"$build/logs/$name.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$name.log" | grep -o '[0-9]*$' || echo "?")
    echo "$name: no finding in ${seconds}s, $runs inputs"
  else
    failed=1
    echo "$name: FINDING (log: $build/logs/$name.log)"
    grep -E 'ERROR|runtime error|SUMMARY|Test unit written' "$build/logs/$name.log" | head -5 || true
  fi
done
exit "$failed"
