#!/usr/bin/env bash
# Losing the display, in full: the X server killed at a random moment 0.02-2 s
# after the game starts, 50 times, and the game's window killed, 20 times.
# Each time the game must end by itself within 1 s, with exit code 1 and one
# line on standard error. CI runs a few of these trials (fault_display-loss).
#   tests/faults/display_loss_trials.sh [BUILD_DIR]     default build
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$repo/build}"
exec python3 "$repo/tests/faults/fault_e2e.py" "$build/sprite-demo" "$build/tools/frame_pacing/frame_pacing" \
  display-loss 50 20 1.0
