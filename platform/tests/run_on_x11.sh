#!/bin/sh
# Runs a test program on an X display of its own: Xvfb on a free display it picks itself,
# with openbox as the window manager, Qt's X11 platform and a session bus of its own (Qt's
# accessibility looks for one). Exits 77 (skipped) where a tool is missing or Xvfb cannot
# start.
set -u
for tool in Xvfb openbox xdotool xprop dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done
dir=$(mktemp -d)
trap 'kill $wm $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
wm=""
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$dir/display" ] && break
  sleep 0.1
done
[ -s "$dir/display" ] || { echo "Xvfb did not start: $(tail -c 500 "$dir/xvfb.log")"; exit 77; }
DISPLAY=":$(head -n1 "$dir/display")"
export DISPLAY
openbox --sm-disable >"$dir/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
QT_QPA_PLATFORM=xcb dbus-run-session -- "$@"
