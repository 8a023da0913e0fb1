#!/usr/bin/env bash
# Installs what the game needs, builds it and starts it. Put a bgm.mp3 in the
# directory you start it from for music.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
"$repo/scripts/install-deps.sh" --game
(cd "$repo" && cmake --preset linux-release >/dev/null)
cmake --build "$repo/build-play" --target sprite-demo
exec "$repo/build-play/sprite-demo"
