#!/bin/sh
# Makes an MP3 whose frames switch between mono and stereo as one encoder
# that switches leaves them, the bit reservoir carried across every switch,
# and its reference decode: one sound (a tone on each channel, loud across
# every switch) encoded by lame once in mono and once in stereo, without its
# info tag, and spliced run by run (splice_switching_mp3.py). The reference is
# libmpg123's decode of the spliced file (the mpg123 program, every frame,
# mono frames on both channels); OUT.parts gets each run's decoded frames and
# shape, a line each.
# Usage: make_switching_mp3.sh OUT.mp3 OUT.pcm OUT.parts RATE [RUN...]
#   RUN: mono:FRAMES or stereo:FRAMES, covering the 1.5 s sound's frames; with
#   none, runs of 12, 8, 3, 14, 10 and 12 frames from mono on, at 44.1 kHz
set -eu
mp3=$1 pcm=$2 parts=$3 rate=$4
shift 4
[ $# -gt 0 ] || set -- mono:12 stereo:8 mono:3 stereo:14 mono:10 stereo:12
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sox -R -n -r "$rate" -c 2 -b 16 "$work/sound.wav" synth 1.5 sine 440 sine 660 gain -6
lame --quiet -t -m m -b 128 "$work/sound.wav" "$work/mono.mp3"
lame --quiet -t -m j -b 128 "$work/sound.wav" "$work/stereo.mp3"
python3 "$(dirname "$0")/splice_switching_mp3.py" "$work/mono.mp3" "$work/stereo.mp3" "$mp3" "$parts" "$@"
mpg123 --quiet --no-gapless --stereo --encoding s16 --stdout "$mp3" >"$pcm"
