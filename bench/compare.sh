#!/usr/bin/env bash
# compare.sh [BUILD_DIR] [--growth] [--long-lines]
#
# Runs, on the same files in one go: the floor (one read() of the whole file plus a memchr line
# split), the reader alone (bench/readpeak), vandrel-cli check, dump (to /dev/null) and rewrite
# (to a file beside the catalogues), and the window's Load (bench_window, when it was built).
# Prints a table of times as ratios against the floor and the reader, and peak memory as a
# multiple of the file. Every figure is the best of $RUNS runs (default 3), each in a process of
# its own; times are the CPU time (user + system) of the whole process, start-up included, which
# other work on a shared machine disturbs far less than the wall-clock time.
#
# Catalogues are made on first use in $VANDREL_BENCH_DIR (else /dev/shm): 100,000 items with and
# without icons, 60,000 small items like a package index. --growth adds the reader on 10,000,
# 100,000 and 1,000,000 items with icons (the last is about 1.3 GB; it is removed afterwards).
# --long-lines adds single lines of 200 MB (a value, a line without ":", a 200 MB continuation).
set -euo pipefail

build=build/default
growth=0
long=0
for arg in "$@"; do
  case $arg in
  --growth) growth=1 ;;
  --long-lines) long=1 ;;
  *) build=$arg ;;
  esac
done
dir=${VANDREL_BENCH_DIR:-/dev/shm}
runs=${RUNS:-3}
cli=$build/bin/vandrel-cli
readpeak=$build/bench/readpeak
gen=$build/bench/gencatalogue
window=$build/bench/bench_window
for program in "$cli" "$readpeak" "$gen"; do
  [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 2; }
done
mkdir -p "$dir"
export VANDREL_BENCH_DIR=$dir

# best COMMAND...: runs the command $runs times; sets ms (CPU time, best run) and kb (peak RSS,
# best run). The command's status may be anything but a signal.
best() {
  ms=""
  kb=""
  local i t m line
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f '%U %S %M' -o "$dir/compare-time.txt" "$@" >/dev/null 2>&1 || true
    line=$(tail -n 1 "$dir/compare-time.txt")
    t=$(awk '{ printf "%d", ($1 + $2) * 1000 }' <<<"$line")
    m=$(awk '{ print $3 }' <<<"$line")
    if [ -z "$ms" ] || [ "$t" -lt "$ms" ]; then ms=$t; fi
    if [ -z "$kb" ] || [ "$m" -lt "$kb" ]; then kb=$m; fi
  done
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
times_file() { awk -v kb="$1" -v bytes="$2" 'BEGIN { printf "%.2f", kb * 1024 / bytes }'; }

ensure() { # ensure FILE ITEMS [--no-icons|--small]
  [ -f "$1" ] || "$gen" "$@" >/dev/null
}

icons=$dir/vandrel-bench-100k-icons.txt
plain=$dir/vandrel-bench-100k-plain.txt
small=$dir/vandrel-bench-60k-small.txt
ensure "$icons" 100000
ensure "$plain" 100000 --no-icons
ensure "$small" 60000 --small
out=$dir/compare-rewrite.txt

echo "CPU times in ms (best of $runs, whole process); memory as peak RSS / file size."
printf '%-28s %7s %7s %7s %6s %7s %6s %7s %6s %7s %6s | %6s %6s %6s %6s %6s\n' \
  file MB floor reader xfloor check xread dump xread rewrite xread \
  m.floor m.read m.check m.dump m.rewr
for file in "$icons" "$plain" "$small"; do
  bytes=$(stat -c %s "$file")
  best "$readpeak" --floor "$file"; floor_ms=$ms; floor_kb=$kb
  best "$readpeak" "$file"; read_ms=$ms; read_kb=$kb
  best "$cli" check "$file"; check_ms=$ms; check_kb=$kb
  best "$cli" dump "$file"; dump_ms=$ms; dump_kb=$kb
  best "$cli" rewrite "$file" "$out"; rewrite_ms=$ms; rewrite_kb=$kb
  rm -f "$out"
  printf '%-28s %7.1f %7s %7s %6s %7s %6s %7s %6s %7s %6s | %6s %6s %6s %6s %6s\n' \
    "$(basename "$file")" "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" \
    "$floor_ms" "$read_ms" "$(ratio "$read_ms" "$floor_ms")" \
    "$check_ms" "$(ratio "$check_ms" "$read_ms")" \
    "$dump_ms" "$(ratio "$dump_ms" "$read_ms")" \
    "$rewrite_ms" "$(ratio "$rewrite_ms" "$read_ms")" \
    "$(times_file "$floor_kb" "$bytes")" "$(times_file "$read_kb" "$bytes")" \
    "$(times_file "$check_kb" "$bytes")" "$(times_file "$dump_kb" "$bytes")" \
    "$(times_file "$rewrite_kb" "$bytes")"
done

# The reader inside its process (no start-up), with the memory the read itself took.
echo
echo "Reader alone, in process (best of $runs): CPU time, and peak RSS above what the process held before."
for file in "$icons" "$plain" "$small"; do
  best_line=""
  for ((i = 0; i < runs; i++)); do
    line=$("$readpeak" --quiet "$file")
    if [ -z "$best_line" ] || awk -v a="${line%% *}" -v b="${best_line%% *}" 'BEGIN { exit !(a < b) }'; then
      best_line=$line
    fi
  done
  read -r rms rpeak rbase rbytes ritems rwall <<<"$best_line"
  printf '  %-28s %8.1f ms  %6.0f MB/s  peak %.2f x file (%.2f x above the %.1f MB before)\n' \
    "$(basename "$file")" "$rms" "$(awk -v b="$rbytes" -v t="$rms" 'BEGIN { print b / 1e3 / t }')" \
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
    read -r rms rpeak rbase rbytes ritems rwall <<<"$best_line"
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
    read -r rms rpeak rbase rbytes ritems rwall <<<"$("$readpeak" --quiet "$file")"
    printf '  %-10s %9.1f ms  peak %.2f x the line\n' "$kind" "$rms" \
      "$(awk -v p="$rpeak" -v s="$rbase" -v n="$n" 'BEGIN { print (p - s) / n }')"
    rm -f "$file"
  done
fi
rm -f "$dir/compare-time.txt"
