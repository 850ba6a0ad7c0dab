# Output|Write window to PNG… and …PDF… through their save dialogs, and Ctrl+C over a panel: the
# PNG has twice the client area's size, the PDF is one page, the clipboard holds the panel as
# a PNG image at twice its size and as SVG.

PICDIR="$OUT/pictures"
mkdir -p "$PICDIR"

# Polls until FILE exists with at least one byte.
wait_file() {
    for _ in $(seq 1 80); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

start_app pictures "$SRC/examples/opamp_ac.csv"
W=$(wait_window '^Zintra$')
check "window with opamp_ac.csv is mapped" '[ -n "$W" ]'
check "four panels are shown" 'geom chart3'
geom client
CW=$GW
CH=$GH
sleep 0.5

check "Write window to PNG… writes the file" 'save_as "Write window to PNG…" "$PICDIR/window.png" && wait_file "$PICDIR/window.png"'
check "the PNG is twice the client area" '[ "$(identify -format "%wx%h" "$PICDIR/window.png")" = "$((CW * 2))x$((CH * 2))" ]'
check "Write window to PDF… writes the file" 'save_as "Write window to PDF…" "$PICDIR/window.pdf" && wait_file "$PICDIR/window.pdf"'
if command -v pdfinfo >/dev/null; then
    check "the PDF is one page" 'pdfinfo "$PICDIR/window.pdf" | grep -qE "^Pages: +1$"'
fi

if command -v xclip >/dev/null; then
    geom chart1
    PW=$GW
    PH=$GH
    xdotool windowfocus --sync "$W"
    xdotool mousemove $((GX + GW / 2)) $((GY + GH / 2))
    sleep 0.2
    xdotool key ctrl+c
    sleep 0.3
    check "the clipboard offers the panel as SVG" 'xclip -selection clipboard -t TARGETS -o | grep -q "image/svg+xml"'
    xclip -selection clipboard -t image/png -o >"$PICDIR/clipboard.png" 2>/dev/null
    check "the clipboard image is the panel at twice its size" \
        '[ "$(identify -format "%wx%h" "$PICDIR/clipboard.png")" = "$((PW * 2))x$((PH * 2))" ]'
    xclip -selection clipboard -t image/svg+xml -o >"$PICDIR/clipboard.svg" 2>/dev/null
    check "the clipboard SVG is well-formed" 'python3 -c "import sys, xml.dom.minidom as m; m.parse(sys.argv[1])" "$PICDIR/clipboard.svg"'
fi
check "the program still runs" 'kill -0 $APP_PID 2>/dev/null'
stop_app
