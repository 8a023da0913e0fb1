#!/bin/sh
# Makes one MP3 test file and its reference decode: a short piece from sox (a
# sweep, then noise under a square wave, so a variable-rate encoder varies its
# bit rate; in stereo the channels differ), encoded by lame, and decoded by
# libmpg123 (the mpg123 program, gapless as by default) into raw signed 16-bit
# little-endian frames at the file's own rate and channel count.
# Usage: make_reference_mp3.sh OUT.mp3 OUT.pcm RATE CHANNELS SECONDS MODE TAG
#   MODE: cbr:KBPS, vbr:QUALITY (lame -V), abr:KBPS or free:KBPS (free format:
#         no bit rate in the headers)
#   TAG: tagged (lame's info tag), untagged (lame -t), or picture (tagged, behind
#        an ID3v2 tag holding a large picture)
set -eu
mp3=$1 pcm=$2 rate=$3 channels=$4 seconds=$5 mode=$6 tag=$7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

half=$(awk "BEGIN { print $seconds / 2 }")
if [ "$channels" -eq 1 ]; then
    sox -R -n -r "$rate" -c 1 -b 16 "$work/a.wav" synth "$half" sine 200-2000 gain -6
    sox -R -n -r "$rate" -c 1 -b 16 "$work/b.wav" synth "$half" pinknoise synth square mix 500 gain -9
else
    sox -R -n -r "$rate" -c 2 -b 16 "$work/a.wav" synth "$half" sine 200-2000 sine 300 gain -6
    sox -R -n -r "$rate" -c 2 -b 16 "$work/b.wav" synth "$half" pinknoise synth square mix 500 square mix 700 gain -9
fi
sox "$work/a.wav" "$work/b.wav" "$work/piece.wav"

case $mode in
    cbr:*) rate_options="-b ${mode#cbr:}" ;;
    vbr:*) rate_options="-V ${mode#vbr:}" ;;
    abr:*) rate_options="--abr ${mode#abr:}" ;;
    free:*) rate_options="--freeformat -b ${mode#free:}" ;;
    *) echo "make_reference_mp3.sh: MODE must be cbr:, vbr:, abr: or free:, not '$mode'" >&2; exit 2 ;;
esac
case $tag in
    tagged) tag_options='' ;;
    untagged) tag_options='-t' ;;
    picture)
        # Random pixels do not compress: a picture of a few hundred kB.
        convert -size 240x240 xc: +noise Random "$work/picture.png"
        tag_options="--ti $work/picture.png"
        ;;
    *) echo "make_reference_mp3.sh: TAG must be tagged, untagged or picture, not '$tag'" >&2; exit 2 ;;
esac
if [ "$channels" -eq 1 ]; then channel_mode=m; else channel_mode=j; fi
# shellcheck disable=SC2086  # the option lists split into words on purpose
lame --quiet -m "$channel_mode" $rate_options $tag_options "$work/piece.wav" "$mp3"
mpg123 --quiet --encoding s16 --stdout "$mp3" >"$pcm"
