#!/usr/bin/env bash
# Takes the README's screenshot: the real window on a virtual display with data/sample.deu loaded
# and an item selected.   scripts/screenshot.sh [PROGRAM] [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/default/bin/vandrel}
out=${2:-docs/screenshot.png}
if [ -z "${SHOT_INNER:-}" ]; then
  export SHOT_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$program" "$out"
fi
export QT_QPA_PLATFORM=xcb
"$program" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vandrel Pellisk v0\.2$' | head -n 1)
sleep 0.5
# File > Load, type the file's name, Enter.
xdotool mousemove --window "$window" 15 8 click 1; sleep 0.5
xdotool key Down Down Return; sleep 1
xdotool type --delay 10 "$PWD/data/sample.deu"; xdotool key Return; sleep 1
# The item "Intranet", which has two icons.
sleep 1
# (the first click may only close what the file dialog left open)
xdotool mousemove --window "$window" 30 75 click 1; sleep 0.5
xdotool mousemove --window "$window" 30 75 click 1; sleep 1
xdotool mousemove --window "$window" 300 5; sleep 0.3
# Validate, so that the log shows its line.
xdotool mousemove --window "$window" 385 35 click 1; sleep 0.5
xdotool mousemove --window "$window" 300 5; sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$window")"
mkdir -p "$(dirname "$out")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
echo "$out"
