#!/usr/bin/env bash
# Installs what the game needs, builds it and starts it. Put a bgm.mp3 in the
# directory you start it from for music.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
"$repo/scripts/install-deps.sh" --game
cmake -S "$repo" -B "$repo/build-play" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSPRITE_DEMO_TESTS=OFF -DSPRITE_DEMO_BENCH=OFF >/dev/null
cmake --build "$repo/build-play" --target sprite-demo
exec "$repo/build-play/sprite-demo"
