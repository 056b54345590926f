#!/usr/bin/env bash
# Runs a command on a virtual display that looks to the framework like a
# musician's desktop: a 60 Hz mode (a monitor's usual rate) and the work area a
# window manager publishes. Bare Xvfb reports neither, so the framework falls
# back to pacing every window's frames at 100 Hz, which the editor figures
# would then bill to the plug-in. Needs xrandr and xprop.
#   bench/desktop-display.sh build-bench/bench/quorvane_bench --benchmark_filter=editorMessageThread
set -euo pipefail
display=":$((60 + RANDOM % 30))"
Xvfb "$display" -screen 0 1600x1000x24 -noreset -nolisten tcp >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null' EXIT
for _ in $(seq 50); do DISPLAY="$display" xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY="$display"
xrandr --newmode 1600x1000_60 132.25 1600 1696 1864 2128 1000 1003 1009 1038 -hsync +vsync
xrandr --addmode screen 1600x1000_60
xrandr --output screen --mode 1600x1000_60
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, 1600, 1000"
"$@"
