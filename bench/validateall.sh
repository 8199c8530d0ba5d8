#!/bin/bash
# Valitate all in the shown window against `vandrel-cli check` of the same catalogue, on growing
# catalogues of plain items (no icons), CPU time: Valitate all alone and the whole window process
# (Load, problems check, Valitate all) against the whole `check` process. The catalogues are made with
# gencatalogue in DIR (kept there for the next run).
#   bench/validateall.sh BUILD DIR [ITEMS...]      (default 100000 200000 400000 1000000)
set -euo pipefail
build=${1:?usage: validateall.sh BUILD DIR [ITEMS...]}
dir=${2:?usage: validateall.sh BUILD DIR [ITEMS...]}
shift 2
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(100000 200000 400000 1000000)
mkdir -p "$dir"
result=$(mktemp)
trap 'rm -f "$result"' EXIT
printf '%9s %10s %10s %10s %11s %11s %8s\n' items "valall ms" "window ms" "check ms" "valall/chk" "window/chk" "peak MB"
for n in "${sizes[@]}"; do
    file="$dir/valall-$n.txt"
    [[ -f $file ]] || "$build/bench/gencatalogue" "$file" "$n" --no-icons
    "$build/bench/cpurun" "$result" "$build/bin/vandrel-cli" check "$file" >/dev/null || true
    read -r check_ms _ <"$result"
    line=$("$build/bench/validateallcpu" "$file" 2>/dev/null)
    valall=$(sed -n 's/.*validate all \([0-9]*\) ms.*/\1/p' <<<"$line")
    window=$(sed -n 's/.*process \([0-9]*\) ms.*/\1/p' <<<"$line")
    peak=$(sed -n 's/.*peak \([0-9]*\) MB.*/\1/p' <<<"$line")
    ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
    printf '%9s %10s %10s %10.0f %11s %11s %8s\n' "$n" "$valall" "$window" "$check_ms" \
        "$(ratio "$valall" "$check_ms")" "$(ratio "$window" "$check_ms")" "$peak"
done
