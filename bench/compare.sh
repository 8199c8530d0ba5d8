#!/usr/bin/env bash
# compare.sh [BUILD_DIR] [--quick] [--growth] [--long-lines] [--tiny]
#
# Whole processes against a careful reader. The yardstick is bench/carefulreader: read() in large
# blocks and memchr, one pass, building the same records (every item's key=value lines and its
# name, each kept until the process ends). Against it: the reader alone (bench/readpeak, the
# core library's ReadCatalogue in a process of its own), vandrel-cli check, dump (to /dev/null)
# and rewrite (to a file beside the catalogues), on three catalogues: 100,000 items with icons
# (130 MB), 63,000 items like a real inventory (many keys, some UTF-8 text, 53 MB) and 60,000
# small items like a package index (36 MB).
#
# Times are CPU time (user + system) of the whole process, start-up and exit included, to the
# microsecond (bench/cpurun), which other work on a shared machine disturbs far less than the
# wall clock. Runs are interleaved pair by pair (careful, tool, careful, tool, ...), $RUNS rounds
# (default 7; --quick 3), and each tool's ratio is taken against the careful runs of its own
# pairs: best against best, and median against median. Peak memory is the peak RSS as a multiple
# of the file. The load average is printed at the start and the end: quote it with the figures.
#
# Catalogues are made on first use in $VANDREL_BENCH_DIR (else /dev/shm). After the table, the
# reader inside its process (no start-up), and the window's Load when bench_window was built.
# --growth adds the reader on 10,000, 100,000 and 1,000,000 items with icons (the last is about
# 1.3 GB; it is removed afterwards). --long-lines adds single lines of 200 MB (a value, a line
# without ":", a 200 MB value in continuation pieces). --tiny adds 10,000,000 items of two
# short lines (269 MB): peak memory and CPU time of the careful reader and of check, interleaved
# (the file is removed afterwards).
set -euo pipefail

build=build/default
growth=0
long=0
quick=0
tiny=0
for arg in "$@"; do
  case $arg in
  --growth) growth=1 ;;
  --long-lines) long=1 ;;
  --quick) quick=1 ;;
  --tiny) tiny=1 ;;
  -*) echo "usage: compare.sh [BUILD_DIR] [--quick] [--growth] [--long-lines] [--tiny]" >&2; exit 2 ;;
  *) build=$arg ;;
  esac
done
dir=${VANDREL_BENCH_DIR:-/dev/shm}
if [ "$quick" = 1 ]; then runs=${RUNS:-3}; else runs=${RUNS:-7}; fi
cli=$build/bin/vandrel-cli
readpeak=$build/bench/readpeak
gen=$build/bench/gencatalogue
careful=$build/bench/carefulreader
cpurun=$build/bench/cpurun
window=$build/bench/bench_window
for program in "$cli" "$readpeak" "$gen" "$careful" "$cpurun"; do
  [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 2; }
done
mkdir -p "$dir"
export VANDREL_BENCH_DIR=$dir
result=$dir/compare-cpu.txt
out=$dir/compare-rewrite.txt

# measure COMMAND...: runs the command once in a process of its own, output thrown away; sets ms
# (CPU time) and kb (peak RSS). A status of 2 or more (a failure, a signal) ends the script.
measure() {
  rm -f "$out"
  "$cpurun" "$result" "$@" >/dev/null 2>&1
  read -r ms kb status <"$result"
  if [ "$status" -ge 2 ]; then
    echo "failed (status $status): $*" >&2
    exit 1
  fi
}

# stats "N N N...": prints the minimum and the median.
stats() {
  tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f %.1f", v[1], m }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
times_file() { awk -v kb="$1" -v bytes="$2" 'BEGIN { printf "%.2f", kb * 1024 / bytes }'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

ensure() { # ensure FILE [ITEMS] [--no-icons|--small|--real]
  [ -f "$1" ] || "$gen" "$@" >/dev/null
}

icons=$dir/vandrel-bench-100k-icons.txt
real=$dir/vandrel-bench-63k-real.txt
small=$dir/vandrel-bench-60k-small.txt
ensure "$icons" 100000
ensure "$real" 63000 --real
ensure "$small" 60000 --small

tools=(reader check dump rewrite)
command_of() { # sets cmd to the command line of tool $1 on file $2
  case $1 in
  reader) cmd=("$readpeak" --quiet "$2") ;;
  check) cmd=("$cli" check "$2") ;;
  dump) cmd=("$cli" dump "$2") ;;
  rewrite) cmd=("$cli" rewrite "$2" "$out") ;;
  esac
}

echo "Load average at the start: $(load)"
echo "CPU ms of the whole process, $runs rounds interleaved pair by pair with the careful reader;"
echo "ratio = tool / careful reader of the same pairs, best (median); memory = peak RSS / file."
printf '%-30s %6s %15s' file MB "careful best/med"
for tool in "${tools[@]}"; do printf ' %19s' "$tool (× careful)"; done
printf ' | %s\n' "memory: careful reader check dump rewrite"
for file in "$icons" "$real" "$small"; do
  bytes=$(stat -c %s "$file")
  declare -A tool_ms=() careful_ms=() tool_kb=()
  careful_all=""
  careful_kb=""
  for ((round = 0; round < runs; round++)); do
    for tool in "${tools[@]}"; do
      measure "$careful" "$file"
      careful_ms[$tool]+=" $ms"
      careful_all+=" $ms"
      if [ -z "$careful_kb" ] || [ "$kb" -lt "$careful_kb" ]; then careful_kb=$kb; fi
      command_of "$tool" "$file"
      measure "${cmd[@]}"
      tool_ms[$tool]+=" $ms"
      if [ -z "${tool_kb[$tool]:-}" ] || [ "$kb" -lt "${tool_kb[$tool]}" ]; then
        tool_kb[$tool]=$kb
      fi
    done
  done
  rm -f "$out"
  read -r cmin cmed <<<"$(stats "$careful_all")"
  printf '%-30s %6.1f %7.0f/%-7.0f' "$(basename "$file")" \
    "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" "$cmin" "$cmed"
  details=""
  for tool in "${tools[@]}"; do
    read -r tmin tmed <<<"$(stats "${tool_ms[$tool]}")"
    read -r pmin pmed <<<"$(stats "${careful_ms[$tool]}")"
    printf ' %6.0f %5s (%5s)' "$tmin" "$(ratio "$tmin" "$pmin")" "$(ratio "$tmed" "$pmed")"
    details+="  $tool:${tool_ms[$tool]} | careful:${careful_ms[$tool]}"$'\n'
  done
  printf ' | %s %s %s %s %s\n' "$(times_file "$careful_kb" "$bytes")" \
    "$(times_file "${tool_kb[reader]}" "$bytes")" "$(times_file "${tool_kb[check]}" "$bytes")" \
    "$(times_file "${tool_kb[dump]}" "$bytes")" "$(times_file "${tool_kb[rewrite]}" "$bytes")"
  [ -n "${VERBOSE:-}" ] && printf '%s' "$details"
  unset tool_ms careful_ms tool_kb
done
echo "Load average at the end: $(load)"

# The reader inside its process (no start-up), with the memory the read itself took.
echo
echo "Reader alone, in process (best of $runs): CPU time of the read and of freeing the catalogue"
echo "afterwards, and peak RSS above what the process held before."
for file in "$icons" "$real" "$small"; do
  best_line=""
  for ((i = 0; i < runs; i++)); do
    line=$("$readpeak" --quiet "$file")
    if [ -z "$best_line" ] || awk -v a="${line%% *}" -v b="${best_line%% *}" 'BEGIN { exit !(a < b) }'; then
      best_line=$line
    fi
  done
  read -r rms rpeak rbase rbytes ritems rwall rfree <<<"$best_line"
  printf '  %-28s %8.1f ms (free %5.1f ms)  %6.0f MB/s  peak %.2f x file (%.2f x above the %.1f MB before)\n' \
    "$(basename "$file")" "$rms" "$rfree" "$(awk -v b="$rbytes" -v t="$rms" 'BEGIN { print b / 1e3 / t }')" \
    "$(awk -v p="$rpeak" -v b="$rbytes" 'BEGIN { print p / b }')" \
    "$(awk -v p="$rpeak" -v s="$rbase" -v b="$rbytes" 'BEGIN { print (p - s) / b }')" \
    "$(awk -v s="$rbase" 'BEGIN { print s / 1e6 }')"
  [ "$file" = "$icons" ] && icons_read_ms=$rms
done

if [ -x "$window" ]; then
  echo
  echo "Window Load of $(basename "$icons") (bench_window, list shown):"
  load=$("$window" --benchmark_filter='BM_WindowLoad' --benchmark_format=csv 2>/dev/null |
    awk -F, '/BM_WindowLoad/ { print $3; exit }')
  if [ -n "$load" ]; then
    printf '  %.1f ms, %.2f x the reader alone (%.1f ms)\n' "$load" \
      "$(ratio "$load" "$icons_read_ms")" "$icons_read_ms"
  else
    echo "  bench_window gave no figure"
  fi
fi

if [ "$growth" = 1 ]; then
  echo
  echo "Growth (reader alone, in process, CPU time, items with icons):"
  for items in 10000 100000 1000000; do
    file=$dir/vandrel-bench-growth-$items.txt
    [ "$items" = 100000 ] && file=$icons
    ensure "$file" "$items"
    best_line=""
    for ((i = 0; i < runs; i++)); do
      line=$("$readpeak" --quiet "$file")
      if [ -z "$best_line" ] || awk -v a="${line%% *}" -v b="${best_line%% *}" 'BEGIN { exit !(a < b) }'; then
        best_line=$line
      fi
    done
    read -r rms rpeak rbase rbytes ritems rwall rfree <<<"$best_line"
    printf '  %8d items %8.1f MB  %9.1f ms  %.2f ms/MB  read memory %.3f MB/MB (total %.3f)\n' \
      "$items" "$(awk -v b="$rbytes" 'BEGIN { print b / 1e6 }')" "$rms" \
      "$(awk -v t="$rms" -v b="$rbytes" 'BEGIN { print t / (b / 1e6) }')" \
      "$(awk -v p="$rpeak" -v s="$rbase" -v b="$rbytes" 'BEGIN { print (p - s) / b }')" \
      "$(awk -v p="$rpeak" -v b="$rbytes" 'BEGIN { print p / b }')"
    [ "$items" = 1000000 ] && rm -f "$file"
  done
fi

if [ "$long" = 1 ]; then
  echo
  echo "Single lines of 200 MB (reader alone, in process, CPU time; peak above the start, as x line):"
  n=200000000
  ys() { head -c "$1" /dev/zero | tr '\0' y; }
  { printf 'NAZEV: x\r\nPOPIS: '; ys "$n"; printf '\r\n'; } >"$dir/compare-long-value.txt"
  { ys "$n"; printf '\r\n'; } >"$dir/compare-long-nocolon.txt"
  # The writer's form of a long value: pieces of 75 bytes, each but the last ending in "\".
  { printf 'NAZEV: x\r\nPOPIS: '; awk -v n=$((n / 75)) 'BEGIN {
      piece = sprintf("%75s", ""); gsub(/ /, "y", piece)
      for (i = 0; i < n; i++) printf "%s\\\r\n", piece
      print "y\r" }'; } >"$dir/compare-long-joined.txt"
  for kind in value nocolon joined; do
    file=$dir/compare-long-$kind.txt
    read -r rms rpeak rbase rbytes ritems rwall rfree <<<"$("$readpeak" --quiet "$file")"
    printf '  %-10s %9.1f ms  peak %.2f x the line\n' "$kind" "$rms" \
      "$(awk -v p="$rpeak" -v s="$rbase" -v n="$n" 'BEGIN { print (p - s) / n }')"
    rm -f "$file"
  done
fi
if [ "$tiny" = 1 ]; then
  echo
  file=$dir/vandrel-bench-10m-tiny.txt
  ensure "$file" 10000000 --tiny
  bytes=$(stat -c %s "$file")
  echo "10,000,000 tiny items ($(awk -v b="$bytes" 'BEGIN { printf "%.0f", b / 1e6 }') MB), $runs rounds interleaved:"
  careful_list=""; check_list=""; careful_kb=""; check_kb=""
  for ((round = 0; round < runs; round++)); do
    measure "$careful" "$file"
    careful_list+=" $ms"
    if [ -z "$careful_kb" ] || [ "$kb" -lt "$careful_kb" ]; then careful_kb=$kb; fi
    measure "$cli" check "$file"
    check_list+=" $ms"
    if [ -z "$check_kb" ] || [ "$kb" -lt "$check_kb" ]; then check_kb=$kb; fi
  done
  read -r cmin cmed <<<"$(stats "$careful_list")"
  read -r tmin tmed <<<"$(stats "$check_list")"
  printf '  careful reader %8.0f ms CPU (median %.0f)  peak %.2f x file\n' "$cmin" "$cmed" \
    "$(times_file "$careful_kb" "$bytes")"
  printf '  check          %8.0f ms CPU (median %.0f)  peak %.2f x file  (%s x careful, best)\n' \
    "$tmin" "$tmed" "$(times_file "$check_kb" "$bytes")" "$(ratio "$tmin" "$cmin")"
  rm -f "$file"
fi
rm -f "$result" "$out"
