#!/usr/bin/env bash
# setcli.sh [BUILD_DIR] [--quick]
#
# vandrel-cli set on the 100,000-item catalogue with icons (130 MB), as whole processes: CPU time
# (user + system, bench/cpurun, to the microsecond) and peak memory, start-up and exit included.
# Each change runs interleaved with `rewrite` of the same file (the same read and write without a
# change), $RUNS rounds (default 7; --quick 3); the "change" column is set minus rewrite of the
# same rounds, best against best and median against median: what the change itself costs.
# The load average is printed at the start and the end: quote it with the figures.
set -euo pipefail

build=build/default
quick=0
for arg in "$@"; do
  case $arg in
  --quick) quick=1 ;;
  -*) echo "usage: setcli.sh [BUILD_DIR] [--quick]" >&2; exit 2 ;;
  *) build=$arg ;;
  esac
done
dir=${VANDREL_BENCH_DIR:-/dev/shm}
if [ "$quick" = 1 ]; then runs=${RUNS:-3}; else runs=${RUNS:-7}; fi
cli=$build/bin/vandrel-cli
gen=$build/bench/gencatalogue
cpurun=$build/bench/cpurun
for program in "$cli" "$gen" "$cpurun"; do
  [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 2; }
done
mkdir -p "$dir"
file=$dir/vandrel-bench-100k-icons.txt
[ -f "$file" ] || "$gen" "$file" 100000 >/dev/null
out=$dir/setcli-out.txt
result=$dir/setcli-cpu.txt
trap 'rm -f "$out" "$result"' EXIT

# measure COMMAND...: sets ms (CPU) and kb (peak RSS); a status of 2 or more ends the script.
measure() {
  "$cpurun" "$result" "$@" >/dev/null 2>&1
  read -r ms kb status <"$result"
  if [ "$status" -ge 2 ]; then
    echo "failed (status $status): $*" >&2
    exit 1
  fi
}
stats() { # "N N N..." -> minimum and median
  tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f %.1f", v[1], m }'
}

names=("set TYP (a value in every item)" "set OWNER (added to every item)"
       "rename POPIS" "remove URL" "--match in values, set TYP")
changes=("--key TYP --value Server" "--key OWNER --value x" "--rename POPIS DESCRIPTION"
         "--remove URL" "--match mail --in values --key TYP --value Mail")

echo "Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
"$cli" set --key OWNER --value x "$file" "$out" 2>&1 >/dev/null | sed 's/^/set OWNER: /'
echo "CPU ms of the whole process, $runs rounds, each interleaved with rewrite of the same file:"
printf '%-34s %17s %17s %17s %9s\n' change "set best/med" "rewrite best/med" "change best/med" "peak MB"
for i in "${!changes[@]}"; do
  set_ms="" rewrite_ms="" peak=0
  for ((round = 0; round < runs; round++)); do
    measure "$cli" rewrite "$file" "$out"
    rewrite_ms+=" $ms"
    # shellcheck disable=SC2086
    measure "$cli" set ${changes[$i]} "$file" "$out"
    set_ms+=" $ms"
    if [ "$kb" -gt "$peak" ]; then peak=$kb; fi
  done
  read -r smin smed <<<"$(stats "$set_ms")"
  read -r rmin rmed <<<"$(stats "$rewrite_ms")"
  printf '%-34s %8.0f/%-8.0f %8.0f/%-8.0f %8.0f/%-8.0f %9.0f\n' "${names[$i]}" "$smin" "$smed" \
    "$rmin" "$rmed" "$(awk -v a="$smin" -v b="$rmin" 'BEGIN { print a - b }')" \
    "$(awk -v a="$smed" -v b="$rmed" 'BEGIN { print a - b }')" "$((peak / 1024))"
done
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
