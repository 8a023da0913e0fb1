# Sourced by the Wine tests: gives Wine an audio device that plays into
# nothing (ALSA's null PCM as the default device), so the kit's waveform
# output really runs on a machine without sound hardware.
# Usage: NULL_AUDIO_HOME=DIR; . null-audio.sh   (HOME becomes DIR)
mkdir -p "$NULL_AUDIO_HOME"
cat >"$NULL_AUDIO_HOME/.asoundrc" <<'ALSA'
pcm.!default { type null }
ctl.!default { type hw card 0 }
ALSA
export HOME="$NULL_AUDIO_HOME"
