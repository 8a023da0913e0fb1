#!/bin/sh
# Encodes a test tone with lame: a square wave whose period is a whole number
# of frames, so the decoded tone's frequency is known exactly (rate / period).
# TAG is "tagged" (lame's info frame with the encoder delay and padding, as
# lame writes by default) or "untagged" (lame -t: audio frames only).
# Usage: make_tone_mp3.sh OUT.mp3 RATE CHANNELS PERIOD_FRAMES SECONDS TAG
set -eu
out=$1 rate=$2 channels=$3 period_frames=$4 seconds=$5 tag=$6
half=$((period_frames / 2))
raw=$(mktemp)
trap 'rm -f "$raw"' EXIT

# One period: `half` frames at +8192, `half` at -8192, every channel alike.
high='\000\040' low='\000\340'
frame_high='' frame_low=''
c=0
while [ $c -lt "$channels" ]; do frame_high="$frame_high$high"; frame_low="$frame_low$low"; c=$((c + 1)); done
period=''
i=0
while [ $i -lt "$half" ]; do period="$period$frame_high"; i=$((i + 1)); done
i=0
while [ $i -lt "$half" ]; do period="$period$frame_low"; i=$((i + 1)); done
periods=$((rate / period_frames * seconds))
i=0
while [ $i -lt "$periods" ]; do printf "$period"; i=$((i + 1)); done > "$raw"

if [ "$channels" -eq 1 ]; then mode=m; else mode=j; fi
case $tag in
    tagged) no_tag='' ;;
    untagged) no_tag=-t ;;
    *) echo "make_tone_mp3.sh: TAG must be tagged or untagged, not '$tag'" >&2; exit 2 ;;
esac
khz=$(awk "BEGIN { print $rate / 1000 }")
# 64 kbit/s: lame leaves the info tag out, silently, from frames too small to
# hold it (32 kbit/s at 44.1 kHz is).
lame --quiet -r -s "$khz" --resample "$khz" --bitwidth 16 --signed --little-endian -m "$mode" -b 64 $no_tag \
    "$raw" "$out" 2>/dev/null
