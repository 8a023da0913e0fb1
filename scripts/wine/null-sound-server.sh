# Sourced by the Wine scripts that need sound played at the real pace: a
# private PulseAudio server whose one sink plays into nothing, timed by the
# clock as a sound card is (ALSA's null device takes sound as fast as it is
# given, so nothing waits on it). Wine's audio reaches it through
# PULSE_SERVER.
#
#   start_null_sound_server DIR   starts it with its socket in DIR, exports PULSE_SERVER
#   stop_null_sound_server        ends it

start_null_sound_server() {
    NULL_SOUND_DIR=$1
    mkdir -p "$NULL_SOUND_DIR"
    rm -f "$NULL_SOUND_DIR/native"
    # A server of its own: no configuration files, no session bus, no idle exit.
    XDG_RUNTIME_DIR="$NULL_SOUND_DIR" PULSE_RUNTIME_PATH="$NULL_SOUND_DIR" HOME="$NULL_SOUND_DIR" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
        --load="module-null-sink sink_name=nothing rate=44100" \
        --load="module-native-protocol-unix auth-anonymous=1 socket=$NULL_SOUND_DIR/native" \
        >"$NULL_SOUND_DIR/server.log" 2>&1 &
    NULL_SOUND_PID=$!
    tries=0
    while [ ! -S "$NULL_SOUND_DIR/native" ]; do
        tries=$((tries + 1))
        if [ $tries -gt 300 ] || ! kill -0 "$NULL_SOUND_PID" 2>/dev/null; then
            echo "the null sound server did not start: $NULL_SOUND_DIR/server.log" >&2
            return 1
        fi
        sleep 0.1
    done
    export PULSE_SERVER="unix:$NULL_SOUND_DIR/native"
}

stop_null_sound_server() {
    if [ -n "${NULL_SOUND_PID:-}" ]; then
        kill "$NULL_SOUND_PID" 2>/dev/null || true
        wait "$NULL_SOUND_PID" 2>/dev/null || true
        NULL_SOUND_PID=
    fi
}
