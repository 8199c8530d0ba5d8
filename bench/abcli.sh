#!/usr/bin/env bash
# abcli.sh CLI_A CLI_B [BUILD_DIR] [--quick]: two builds of vandrel-cli, whole processes, CPU time
# (user + system, bench/cpurun), interleaved A, B, A, B..., $RUNS rounds (default 7; --quick 3)
# of check, dump (to /dev/null) and rewrite on the catalogues of bench/compare.sh. Prints the best
# and the median of each and B's ratio to A. To measure a change: copy the binary built before it
# beside the one built after (so both find the language file), then run this.
set -euo pipefail

build=build/default
quick=0
clis=()
for arg in "$@"; do
  case $arg in
  --quick) quick=1 ;;
  -*) echo "usage: abcli.sh CLI_A CLI_B [BUILD_DIR] [--quick]" >&2; exit 2 ;;
  *) if [ "${#clis[@]}" -lt 2 ]; then clis+=("$arg"); else build=$arg; fi ;;
  esac
done
[ "${#clis[@]}" = 2 ] || { echo "usage: abcli.sh CLI_A CLI_B [BUILD_DIR] [--quick]" >&2; exit 2; }
if [ "$quick" = 1 ]; then runs=${RUNS:-3}; else runs=${RUNS:-7}; fi
dir=${VANDREL_BENCH_DIR:-/dev/shm}
gen=$build/bench/gencatalogue
cpurun=$build/bench/cpurun
for program in "${clis[@]}" "$gen" "$cpurun"; do
  [ -x "$program" ] || { echo "missing $program" >&2; exit 2; }
done
result=$dir/abcli-cpu.txt
out=$dir/abcli-rewrite.txt

measure() { # sets ms
  rm -f "$out"
  "$cpurun" "$result" "$@" >/dev/null 2>&1
  local kb status
  read -r ms kb status <"$result"
  [ "$status" -lt 2 ] || { echo "failed (status $status): $*" >&2; exit 1; }
}
stats() {
  tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f %.1f", v[1], m }'
}

icons=$dir/vandrel-bench-100k-icons.txt
real=$dir/vandrel-bench-63k-real.txt
small=$dir/vandrel-bench-60k-small.txt
[ -f "$icons" ] || "$gen" "$icons" 100000 >/dev/null
[ -f "$real" ] || "$gen" "$real" 63000 --real >/dev/null
[ -f "$small" ] || "$gen" "$small" 60000 --small >/dev/null

echo "Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "A = ${clis[0]}, B = ${clis[1]}; CPU ms, $runs rounds interleaved; best and median."
printf '%-30s %-8s %17s %17s %14s\n' file command "A best/median" "B best/median" "B/A best(med)"
for file in "$icons" "$real" "$small"; do
  for command in check dump rewrite; do
    a="" b=""
    for ((i = 0; i < runs; i++)); do
      for which in 0 1; do
        args=("${clis[$which]}" "$command" "$file")
        [ "$command" = rewrite ] && args+=("$out")
        measure "${args[@]}"
        if [ "$which" = 0 ]; then a+=" $ms"; else b+=" $ms"; fi
      done
    done
    read -r amin amed <<<"$(stats "$a")"
    read -r bmin bmed <<<"$(stats "$b")"
    printf '%-30s %-8s %8.0f/%-8.0f %8.0f/%-8.0f %6s (%s)\n' "$(basename "$file")" "$command" \
      "$amin" "$amed" "$bmin" "$bmed" "$(awk -v a="$amin" -v b="$bmin" 'BEGIN { printf "%.3f", b / a }')" \
      "$(awk -v a="$amed" -v b="$bmed" 'BEGIN { printf "%.3f", b / a }')"
  done
done
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -f "$result" "$out"
