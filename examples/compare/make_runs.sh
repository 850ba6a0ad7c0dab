#!/bin/sh
# Writes rc_fine.dat and rc_coarse.dat: the circuit of rc_step.cir simulated with a maximum time
# step of 2 us and of 50 us, as comma-named, blank-separated tables.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for run in fine:2u coarse:50u; do
    name=${run%%:*}
    tmax=${run#*:}
    sed -e "s/TMAXVALUE/$tmax/" -e "s|OUTFILE|$tmp/$name.txt|" rc_step.cir > "$tmp/$name.cir"
    ngspice -b "$tmp/$name.cir" > "$tmp/$name.log" 2>&1
    # ngspice's header is blank-separated; the viewer takes names from a comma-separated one.
    awk 'NR == 1 { printf "time,\"V(in)\",\"V(out)\",\"I(Vin)\"\n"; next }
         { printf " %s %s %s %s\n", $1, $2, $3, $4 }' "$tmp/$name.txt" > "rc_$name.dat"
done
