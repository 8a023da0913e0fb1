#!/usr/bin/env bash
# Installs what is needed, builds the Linux and the Windows targets, and runs
# every test: the Linux suite, the Linux suite again under AddressSanitizer
# and UndefinedBehaviorSanitizer, a minute of fuzzing for each decoder, and
# the Windows suite under Wine; then the arm64 suite, cross-built, under qemu.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cd "$repo"
scripts/install-deps.sh
jobs="$(nproc)"

echo "== Linux build and tests"
cmake --preset linux >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

echo "== Linux tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset linux-sanitize >/dev/null
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 300 -LE e2e
# The real program links SDL and X libraries that keep allocations until exit.
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 300 -L e2e

echo "== Fuzzing the decoders for a minute each"
fuzz/run.sh 60

echo "== Windows cross-build and tests under Wine"
cmake --preset windows >/dev/null
cmake --build build-win
ctest --test-dir build-win --output-on-failure --timeout 300

echo "== arm64 cross-build and tests under qemu"
cmake --preset linux-arm64 >/dev/null
cmake --build build-arm64
ctest --test-dir build-arm64 --output-on-failure -j "$jobs" --timeout 300

echo "== Release artefacts: made, installed and started"
scripts/package.sh
tests/package/install_and_start.sh out/sprite-demo_*.deb out/sprite-demo-*-win32.zip
