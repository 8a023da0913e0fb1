# Sourced by the Wine game tests: a private 640 x 480 X server for one test,
# and screen reading through ImageMagick. Source wine-env.sh first.
#
#   start_xvfb              starts Xvfb on a free display, exports DISPLAY
#   start_window_manager    starts openbox on that display and waits until it
#                           manages the screen
#   stop_session            ends the test's Wine processes, window manager
#                           and Xvfb
#   screenshot FILE         the root window as a PNG
#   region_matches FILE W H X Y COLOUR FUZZ
#                           every pixel of the region is COLOUR (within FUZZ%)
#   foreign_box FILE W H X Y COLOUR FUZZ
#                           bounding box "x0 x1" (screen columns) of the
#                           region's pixels that are not COLOUR, or "none"

XVFB_SCREEN=640x480x24
# Marks matched pixels while a region is sorted; the game never shows it.
MARK='rgb(255,0,255)'

start_xvfb() {
    xvfb_fd_file=$(mktemp)
    Xvfb -displayfd 1 -screen 0 "$XVFB_SCREEN" -nolisten tcp -noreset >"$xvfb_fd_file" 2>/dev/null &
    XVFB_PID=$!
    tries=0
    while [ ! -s "$xvfb_fd_file" ]; do
        tries=$((tries + 1))
        if [ $tries -gt 300 ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
            echo "Xvfb did not start" >&2
            return 1
        fi
        sleep 0.1
    done
    DISPLAY=:$(head -n 1 "$xvfb_fd_file")
    export DISPLAY
    rm -f "$xvfb_fd_file"
}

start_window_manager() {
    openbox >/dev/null 2>&1 &
    OPENBOX_PID=$!
    tries=0
    # The current desktop is a property only a window manager sets.
    until xdotool get_desktop >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ $tries -gt 300 ] || ! kill -0 "$OPENBOX_PID" 2>/dev/null; then
            echo "openbox did not start" >&2
            return 1
        fi
        sleep 0.1
    done
}

stop_session() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    if [ -n "${OPENBOX_PID:-}" ]; then
        kill "$OPENBOX_PID" 2>/dev/null || true
        wait "$OPENBOX_PID" 2>/dev/null || true
        OPENBOX_PID=
    fi
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    fi
}

screenshot() {
    import -window root "$1" 2>/dev/null
}

region_matches() {
    file=$1 w=$2 h=$3 x=$4 y=$5 colour=$6 fuzz=$7
    left=$(convert "$file" -crop "${w}x${h}+${x}+${y}" +repage -alpha off \
        -fuzz "$fuzz%" -fill "$MARK" -opaque "$colour" \
        -fuzz 0 -fill white +opaque "$MARK" -fill black -opaque "$MARK" \
        -format '%[fx:maxima]' info: 2>/dev/null)
    [ "$left" = 0 ]
}

foreign_box() {
    file=$1 w=$2 h=$3 x=$4 y=$5 colour=$6 fuzz=$7
    # Matched pixels become black, all others white; the trim box of the
    # white ones is where something else was drawn.
    # A black border makes black the colour that trimming takes away.
    box=$(convert "$file" -crop "${w}x${h}+${x}+${y}" +repage -alpha off \
        -fuzz "$fuzz%" -fill "$MARK" -opaque "$colour" \
        -fuzz 0 -fill white +opaque "$MARK" -fill black -opaque "$MARK" \
        -bordercolor black -border 1 -format '%[fx:maxima] %@' info: 2>/dev/null)
    case $box in
        0\ *|"") echo none ;;
        *)
            geometry=${box#* }
            width=${geometry%%x*}
            offset=${geometry#*+}
            offset=${offset%%+*}
            echo "$((x + offset - 1)) $((x + offset - 1 + width - 1))"
            ;;
    esac
}
