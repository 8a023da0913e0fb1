#!/usr/bin/env bash
# Run by hand, not in CI (it downloads a minimal Debian system): installs the
# package on a machine that never built the game and starts it there. The
# machine is a fresh minimal Debian 12 in a chroot; the package goes in first,
# then the tools that drive and read the screen (no compiler, no -dev package).
# Everything lives in mmdebstrap's own temporary directory and goes with it.
# A package for another architecture (arm64) goes into the same amd64 root,
# that architecture added to it, and its game runs under qemu there.
#
# Usage: clean_machine_check.sh DEB   (as root)
#        clean_machine_check.sh --inside DEB   (what runs in the chroot)
set -euo pipefail

SUITE=bookworm
TEST_TOOLS='python3 xvfb xdotool imagemagick sox lame'
RUNTIME_LIBRARIES='libsdl2-2.0-0 libmpg123-0'

if [ "$1" = --inside ]; then
  architecture=$(dpkg-deb --field "$2" Architecture)
  runner=()
  if [ "$architecture" != "$(dpkg --print-architecture)" ]; then
    dpkg --add-architecture "$architecture"
    apt-get update -qq
    TEST_TOOLS="$TEST_TOOLS qemu-user-static"
    runner=(--runner /root/cmake/run-under-qemu.sh)
  fi
  for library in $RUNTIME_LIBRARIES; do
    if dpkg-query -W -f='${Status}' "$library:$architecture" 2>/dev/null | grep -q ' installed$'; then
      echo "before the package: $library:$architecture is there already"
    else
      echo "before the package: no $library:$architecture"
    fi
  done
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$2"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $TEST_TOOLS >/dev/null
  python3 "$(dirname "$0")/installed_game_test.py" "${runner[@]}" /usr/share/applications/sprite-demo.desktop \
    /usr/games/sprite-demo
  exit
fi

deb=$(realpath "$1")
tests=$(cd "$(dirname "$0")/.." && pwd)
# The screen harness reads what the game shows from the asset sources.
assets=$(cd "$tests/../assets" && pwd)
# The runner of a game for another architecture.
runners=$(cd "$tests/../cmake" && pwd)
if ! command -v mmdebstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap
fi
# The hooks run on the host, with the chroot's directory as $1.
mmdebstrap --variant=apt --mode=root \
  --customize-hook="copy-in '$deb' /tmp" \
  --customize-hook="copy-in '$tests' /root" \
  --customize-hook="copy-in '$assets' /root" \
  --customize-hook="copy-in '$runners' /root" \
  --customize-hook="chroot \"\$1\" bash /root/tests/package/clean_machine_check.sh --inside '/tmp/$(basename "$deb")'" \
  "$SUITE" /dev/null
echo "clean machine: the package installed and the game played"
