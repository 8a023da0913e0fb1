#!/bin/sh
# Makes the Wine prefix that the Windows tests share, once per test run: a
# fresh prefix takes Wine a while to set up, so every test reuses this one.
# Usage: prepare-prefix.sh PREFIX_DIR
set -eu
prefix=$1
WINE_TEST_PREFIX=$prefix
. "$(dirname "$0")/wine-env.sh"

rm -rf "$prefix"
mkdir -p "$prefix"
# No display while booting: nothing to show, and no dialog can wait for a click.
DISPLAY= wineboot --init
wineserver --wait
