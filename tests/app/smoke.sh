#!/usr/bin/env bash
# Starts the real program on a virtual X display, waits for its window, takes a screenshot, checks
# that it shows something, and ends the program the way a user would: File > Quit, then Enter to
# answer the quit question.
#   smoke.sh PROGRAM SCREENSHOT
set -euo pipefail
program=$1
shot=$2

for tool in xvfb-run xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done

if [ -z "${SMOKE_INNER:-}" ]; then
  export SMOKE_INNER=1
  exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
fi

export QT_QPA_PLATFORM=xcb
"$program" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vandrel Pellisk v0\.2$' | head -n 1)
[ -n "$window" ] || { echo "FAIL: no window captioned \"Vandrel Pellisk v0.2\""; exit 1; }
title=$(xdotool getwindowname "$window")
[ "$title" = "Vandrel Pellisk v0.2" ] || { echo "FAIL: caption is \"$title\""; exit 1; }
sleep 1

import -window root "$shot"
colours=$(convert "$shot" -format '%k' info:)
echo "screenshot $shot: $colours colours"
[ "$colours" -gt 16 ] || { echo "FAIL: the screen looks blank"; exit 1; }

# File > Quit: open the menu with a click on "File", go up to its last entry, then answer Yes
# with Enter.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" 15 10 click 1
sleep 0.5
xdotool key --clearmodifiers Up Return
sleep 0.5
xdotool key --clearmodifiers Return

for _ in $(seq 50); do
  if ! kill -0 $pid 2>/dev/null; then
    wait $pid && status=0 || status=$?
    trap - EXIT
    echo "the program ended with status $status"
    exit $status
  fi
  sleep 0.2
done
echo "FAIL: the program did not end after the quit question was answered"
exit 1
