#!/bin/sh
# Makes an MP3 whose frames change shape, and its reference decode: parts of
# one rate, each a faded tone (so the audio itself has no step where parts
# meet) encoded alone by lame without its info tag, joined end to end as a
# tool that cuts and joins files leaves them. The reference is libmpg123's
# decode of each part alone (the mpg123 program, every frame, mono parts on
# both channels), end to end; OUT.parts gets each part's decoded
# frames and shape, a line each.
# Usage: make_joined_mp3.sh OUT.mp3 OUT.pcm OUT.parts RATE PART...
#   PART: mono:SECONDS:HZ or stereo:SECONDS:LEFT_HZ:RIGHT_HZ; with none, half a
#   second of mono, a second of stereo and half a second of mono again, every
#   tone another
set -eu
mp3=$1 pcm=$2 parts=$3 rate=$4
shift 4
[ $# -gt 0 ] || set -- mono:0.5:440 stereo:1:660:990 mono:0.5:550
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

: >"$mp3"
: >"$pcm"
: >"$parts"
n=0
for part in "$@"; do
    n=$((n + 1))
    IFS=: read -r shape seconds left right <<PART
$part
PART
    case $shape in
        mono) sox -R -n -r "$rate" -c 1 -b 16 "$work/$n.wav" synth "$seconds" sine "$left" \
                  fade 0.05 "$seconds" 0.05 gain -6
              channel_mode=m ;;
        stereo) sox -R -n -r "$rate" -c 2 -b 16 "$work/$n.wav" synth "$seconds" sine "$left" sine "$right" \
                    fade 0.05 "$seconds" 0.05 gain -6
                channel_mode=s ;;
        *) echo "make_joined_mp3.sh: PART must be mono:... or stereo:..., not '$part'" >&2; exit 2 ;;
    esac
    lame --quiet -t -m "$channel_mode" -b 128 "$work/$n.wav" "$work/$n.mp3"
    mpg123 --quiet --no-gapless --stereo --encoding s16 --stdout "$work/$n.mp3" >"$work/$n.pcm"
    cat "$work/$n.mp3" >>"$mp3"
    cat "$work/$n.pcm" >>"$pcm"
    echo "$(($(wc -c <"$work/$n.pcm") / 4)) $shape" >>"$parts"
done
