#!/usr/bin/env bash
# Time from starting the real program to its window being shown on a virtual X display: the
# median of several runs.   startup.sh PROGRAM [RUNS]
set -euo pipefail
program=$1
runs=${2:-9}
if [ -z "${STARTUP_INNER:-}" ]; then
  export STARTUP_INNER=1
  exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
fi
export QT_QPA_PLATFORM=xcb
times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$program" &
  pid=$!
  # A tight poll: xdotool's own --sync waits in steps of half a second.
  until xdotool search --onlyvisible --name '^Vandrel Pellisk v0\.2$' >/dev/null 2>&1; do
    sleep 0.005
  done
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000000 )))
  kill "$pid"; wait "$pid" 2>/dev/null || true
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "runs (ms): $(echo $sorted)"
echo "median: $(echo "$sorted" | sed -n "$(( (runs + 1) / 2 ))p") ms"
