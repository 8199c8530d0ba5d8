#!/bin/bash
# The CPU cost of a click on an item in the window, before any Find and after one (bar open,
# bar closed, plain text and regular expression): each case in a process of its own, the cases
# in turn, REPS rounds; prints every run, then the best per-click figure of each case.
#   bench/findclick.sh build/default/bench/findclick [REPS] [CLICKS]
set -euo pipefail
prog=${1:?usage: findclick.sh PROGRAM [REPS] [CLICKS]}
reps=${2:-5}
clicks=${3:-40}
cases=("" "--find mail" "--find mail --closed" "--find m.il --regex")
names=("no find" "after find, bar open" "after find, bar closed" "after regex find, bar open")
declare -A best
for ((r = 1; r <= reps; r++)); do
    for i in "${!cases[@]}"; do
        # shellcheck disable=SC2086
        line=$("$prog" ${cases[$i]} --clicks "$clicks")
        echo "${names[$i]}: $line"
        ms=$(sed -n 's/.*per click \([0-9.]*\) ms.*/\1/p' <<<"$line")
        if [[ -z ${best[$i]:-} ]] || awk -v a="$ms" -v b="${best[$i]}" 'BEGIN { exit !(a < b) }'; then
            best[$i]=$ms
        fi
    done
done
echo "best of $reps, CPU ms per click (whole process):"
for i in "${!cases[@]}"; do
    printf '  %-28s %s\n' "${names[$i]}" "${best[$i]}"
done
