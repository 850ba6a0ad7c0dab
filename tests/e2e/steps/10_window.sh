# The window on start, the Help boxes, and a start-up file that cannot be opened.
# 1. The window on start, without a file.
start_app start
W=$(wait_window '^Zintra$')
check "window 'Zintra' is mapped" '[ -n "$W" ]'
geom client
check "client area is 672 x 512" '[ "${GW:-}" = 672 ] && [ "${GH:-}" = 512 ]'
sleep 0.3
import -window root "$OUT/01-start.png"
top=$(pixel $((GX + 336)) $((GY + 2)))
bottom=$(pixel $((GX + 336)) $((GY + 509)))
check "gradient: white at the top ($top)" '[[ "$top" =~ ^#F[C-F]F[C-F]F[C-F]$ ]]'
check "gradient: lavender at the bottom ($bottom)" '[[ "$bottom" =~ ^#D[6-8]D[3-5]F[6-8]$ ]]'
for m in File Graph Help Output; do
    check "menu $m is in the bar" 'geom "menu:$m"'
done

# 2. Help|About and Help|Help on Zintra show their boxes.
menu_item Help About
B=$(other_window "$W" '^Zintra$')
check "About box appears" '[ -n "$B" ]'
sleep 0.3
import -window root "$OUT/02-about.png"
[ -n "$B" ] && xdotool windowfocus --sync "$B" && xdotool key Return
sleep 0.3
menu_item Help "Help on Zintra"
B=$(other_window "$W" '^Zintra$')
check "Help box appears" '[ -n "$B" ]'
sleep 0.3
import -window root "$OUT/03-help.png"
[ -n "$B" ] && xdotool windowfocus --sync "$B" && xdotool key Return
sleep 0.3
check "the program still runs after the boxes" 'kill -0 $APP_PID 2>/dev/null'
stop_app

# 3. A start-up file that cannot be opened: one line on standard output, empty window.
start_app badfile -c "$OUT/no such file.csv"
W=$(wait_window '^Zintra$')
check "window opens after a missing file" '[ -n "$W" ]'
check "missing file reported on standard output" 'grep -qx "Cannot open file $OUT/no such file.csv" "$LOG"'
stop_app
