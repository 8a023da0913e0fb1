#!/usr/bin/env bash
# Installs what is needed, builds the Linux and the Windows targets, and runs
# every test: the Linux suite, the Linux suite again under AddressSanitizer
# and UndefinedBehaviorSanitizer, a minute of fuzzing for each decoder, the
# Windows suite under Wine, then the arm64 suite, cross-built, under qemu,
# then the web build's tests under node and in chromium, and last the release
# artefacts made, installed and started (scripts/package.sh,
# tests/package/install_and_start.sh, tests/package/web_zip_test.mjs); and
# that the tests left nothing in the temporary folder.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cd "$repo"
scripts/install-deps.sh
jobs="$(nproc)"

# Every test and benchmark removes what it makes in the temporary folder,
# passed or failed. The run has a temporary folder of its own (open to all,
# as /tmp is: some tests run the game as an ordinary user), so that other
# runs on the machine do not count; whatever is left in it when the run ends,
# by success or failure, is named and fails the run. Wine's server folder is
# Wine's own, kept for every later session as /tmp/.X11-unix is kept for X.
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/sprite-demo-test-run.XXXXXX")
chmod 1777 "$run_tmp"
export TMPDIR=$run_tmp
leave_run_tmp() {
  local status=$?
  local left
  left=$(find "$run_tmp" -mindepth 1 -maxdepth 1 ! -name 'wine-*' -printf '  %f\n')
  if [ -n "$left" ]; then
    echo "FAIL: the tests left this in the temporary folder:"
    echo "$left"
    status=1
  fi
  rm -rf "$run_tmp"
  exit "$status"
}
trap leave_run_tmp EXIT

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

echo "== Web build, the kit's tests under node, the page's in chromium"
# The page's frames are held against the Linux build's, made above.
cmake --preset web >/dev/null
cmake --build build-web
ctest --test-dir build-web --output-on-failure -j "$jobs" --timeout 300

echo "== Release artefacts: made, installed and started"
scripts/package.sh
tests/package/install_and_start.sh out/sprite-demo_*.deb out/sprite-demo-*-win32.zip
node tests/package/web_zip_test.mjs out/sprite-demo-*-web.zip build-web/mpg123/src/libmpg123/.libs/libmpg123.a
