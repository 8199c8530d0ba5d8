#!/usr/bin/env bash
# Starts the real program on a virtual X display, waits for its window, takes a screenshot, checks
# that it shows something, and ends the program the way a user would: File > Quit, then Enter to
# answer the quit question. Then starts it with a file that does not exist: the error box comes up
# over the window, and the window stays once the box is answered. Last, a file whose name is no
# UTF-8 is loaded without an error box.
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

status=
for _ in $(seq 50); do
  if ! kill -0 $pid 2>/dev/null; then
    wait $pid && status=0 || status=$?
    echo "the program ended with status $status"
    break
  fi
  sleep 0.2
done
[ -n "$status" ] || { echo "FAIL: the program did not end after the quit question was answered"; exit 1; }
[ "$status" -eq 0 ] || exit "$status"

missing=$(mktemp -u /tmp/vandrel-smoke-XXXXXX.deu)
"$program" "$missing" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Dorvath$' | head -n 1)
[ -n "$box" ] || { echo "FAIL: no error box for a missing file on the command line"; exit 1; }
xdotool search --onlyvisible --name '^Vandrel Pellisk v0\.2$' >/dev/null ||
  { echo "FAIL: no window behind the error box"; exit 1; }
xdotool mousemove --window "$box" 5 5 click 1
sleep 0.3
xdotool key --clearmodifiers Return
sleep 0.5
! xdotool search --onlyvisible --name '^Dorvath$' >/dev/null ||
  { echo "FAIL: Enter did not answer the error box"; exit 1; }
kill -0 $pid 2>/dev/null || { echo "FAIL: the program ended after the error box"; exit 1; }
xdotool search --onlyvisible --name '^Vandrel Pellisk v0\.2$' >/dev/null ||
  { echo "FAIL: the window went with the error box"; exit 1; }
echo "a missing file on the command line: error box over the window, which stays"
kill $pid 2>/dev/null || true
wait $pid 2>/dev/null || true

# A file whose name is no UTF-8 is loaded by its bytes: no error box comes up.
folder=$(mktemp -d /tmp/vandrel-smoke-XXXXXX)
trap 'kill $pid 2>/dev/null || true; rm -rf "$folder"' EXIT
bytes=$'bad\xff\xfe.deu'
printf 'NAZEV: Mail\r\nTYP: Server\r\n' >"$folder/$bytes"
(cd "$folder" && exec "$program" "$bytes") &
pid=$!
timeout 20 xdotool search --sync --onlyvisible --name '^Vandrel Pellisk v0\.2$' >/dev/null ||
  { echo "FAIL: no window for a file named by bytes that are no UTF-8"; exit 1; }
sleep 2
! xdotool search --onlyvisible --name '^Dorvath$' >/dev/null ||
  { echo "FAIL: an error box for an existing file named by bytes that are no UTF-8"; exit 1; }
echo "a file named by bytes that are no UTF-8: loaded without an error box"
exit 0
