# Comforts: the wheel and a double-click on a panel, a live reload of a file rewritten while the
# window is open, F5, and Ctrl+Q, with the real pointer and keyboard.

# Screenshot of the rectangle GX GY GW GH of the last geom into a file.
c70_grab() { import -window root -crop "${GW}x${GH}+${GX}+${GY}" +repage "$1"; }
# Number of pixels that differ between two screenshots of one size.
c70_diff() { compare -metric AE "$1" "$2" null: 2>&1 | awk '{ printf "%.0f\n", $1 }'; }
# Waits until the latest geometry line of NAME differs from the text given; sets GX GY GW GH.
c70_geom_changes() {
    local line=
    for _ in $(seq 1 80); do
        line=$(grep "^geom $1 " "$LOG" | tail -1)
        [ -n "$line" ] && [ "$line" != "geom $1 $2" ] && break
        line=
        sleep 0.1
    done
    [ -n "$line" ] || return 1
    read -r _ _ GX GY GW GH <<<"$line"
}

DIR70=$OUT/comforts
mkdir -p "$DIR70"
RUN70=$DIR70/rc.csv
cp "$SRC/examples/rc_lowpass.csv" "$RUN70"

start_app comforts "$RUN70"
W=$(wait_window '^Zintra$')
check "window mapped on a copy of rc_lowpass.csv" '[ -n "$W" ]'
check "panel 0 is shown" 'geom chart0'
C0="$GX $GY $GW $GH"
check "panel 1 is shown" 'geom chart1'
C1="$GX $GY $GW $GH"
sleep 0.5

# 1. Wheel up over panel 1 (the smooth V(out)) zooms in; a double-click returns it to its
# automatic ranges.
park_pointer
c70_grab "$DIR70/wheel-before.png"
xdotool mousemove $((GX + GW / 2)) $((GY + GH / 2))
sleep 0.1
xdotool click 4
park_pointer
sleep 0.2
c70_grab "$DIR70/wheel-in.png"
d=$(c70_diff "$DIR70/wheel-before.png" "$DIR70/wheel-in.png")
check "wheel up over panel 1 changes its picture ($d pixels)" '[ "$d" -gt 300 ]'
import -window root "$OUT/70-wheel-in.png"
xdotool mousemove $((GX + GW / 2)) $((GY + GH / 2))
sleep 0.1
xdotool click --repeat 2 --delay 60 1
park_pointer
sleep 0.2
c70_grab "$DIR70/wheel-back.png"
d=$(c70_diff "$DIR70/wheel-before.png" "$DIR70/wheel-back.png")
check "double-click restores panel 1 as it was ($d pixels differ)" '[ "$d" -le 20 ]'
import -window root "$OUT/71-double-click.png"

# 2. Live reload: the file rewritten in place with other values under the same names.
read -r GX GY GW GH <<<"$C1"
c70_grab "$DIR70/live-before.png"
awk -F, 'NR == 1 { print; next } { t[NR] = $1; a[NR] = $2; b[NR] = $3; n = NR }
         END { for (i = 2; i <= n; i++) print t[i] "," a[i] "," b[n + 2 - i] }' "$RUN70" >"$DIR70/mirrored.csv"
cat "$DIR70/mirrored.csv" >"$RUN70"
changed=0
for _ in $(seq 1 50); do
    sleep 0.1
    c70_grab "$DIR70/live-after.png"
    d=$(c70_diff "$DIR70/live-before.png" "$DIR70/live-after.png")
    if [ "$d" -gt 300 ]; then changed=1; break; fi
done
check "panel 1 shows the rewritten file by itself ($d pixels changed)" '[ "$changed" = 1 ]'
import -window root "$OUT/72-live-reload.png"
check "the rewritten file is left as written" 'cmp -s "$DIR70/mirrored.csv" "$RUN70"'
check "two panels after the live reload" '[ "$(grep "^geom chart0 " "$LOG" | tail -1)" = "geom chart0 $C0" ]'
check "the caption stays Zintra after the live reload" '[ -n "$(xdotool search --name "^Zintra\$" 2>/dev/null)" ]'

# 3. F5 loads the file afresh: a closed panel comes back.
geom close1
click_at_centre
park_pointer
check "closing panel 1 gives panel 0 the whole client area" 'c70_geom_changes chart0 "$C0"'
xdotool windowfocus --sync "$W"
xdotool key F5
check "F5 brings panel 1 back" 'c70_geom_changes chart0 "$GX $GY $GW $GH" && [ "$GX $GY $GW $GH" = "$C0" ]'
sleep 0.3
import -window root "$OUT/73-f5.png"

# 4. Ctrl+Q closes the window and ends the program.
xdotool windowfocus --sync "$W"
xdotool key ctrl+q
gone=0
for _ in $(seq 1 50); do
    kill -0 "$APP_PID" 2>/dev/null || { gone=1; break; }
    sleep 0.1
done
check "Ctrl+Q ends the program" '[ "$gone" = 1 ]'
wait "$APP_PID" 2>/dev/null
rc70=$?
APP_PID=
check "it ends with exit code 0 ($rc70)" '[ "$rc70" = 0 ]'
