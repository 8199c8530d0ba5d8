#!/usr/bin/env bash
# savecrash.sh [BUILD_DIR]
#
# What a save leaves behind when things go wrong, measured on whole vandrel-cli processes:
#  1. kill -9 at RUNS (default 10) moments spread over the in-place stage of a rewrite, once from
#     the moment its backup begins and once from the moment the backup is complete and the file's
#     first byte is about to change, each to a little past the stage's usual end; for each
#     in-place shape: a hard-linked OUT whose output grows (small old, big new) and one whose output
#     shrinks. Each run is classed old (OUT holds the old bytes), new (the new bytes), new+backup
#     (the new bytes, and the backup still beside them), backup (OUT is neither, but the backup
#     beside it holds the old bytes) or DAMAGED. Then the recovery the program advises runs (a
#     `dump` of OUT, and `restore` where dump names a damaged file), and what OUT holds afterwards
#     is checked: a complete save taken back counts as REVERTED, a damaged file left without its
#     old content as LOST. The stage the kill hit is told by what lies beside OUT afterwards (a
#     side file being made, the backup, nothing).
#  2. A full disk on ext2 (no fallocate), in place and replaced; needs root and a loop device,
#     otherwise skipped with a note.
#  3. Stream targets: `rewrite IN /dev/stdout >> log`, a header and a footer around the output,
#     and stdout closed (the status for /dev/stdout, /dev/fd/1 and /proc/self/fd/1).
#  4. RACES (default 40) pairs of rewrites started together onto one hard-linked OUT: OUT must end
#     as one of the two whole outputs.
# Catalogues are made with bench's gencatalogue in $VANDREL_BENCH_DIR (else /var/tmp); ITEMS sets
# the big one's items (default 150000, about 195 MB with icons); the shrinking shape rewrites it
# with half as many. PARTS (default "kill disk stream race") and SHAPES ("grows shrinks") pick
# what runs. Everything happens in a folder whose name is no UTF-8, and the killed rewrites write
# an OUT whose name is none either (OUT sets it), so that the names go to the system as bytes; a
# run left with the backup is put back with `vandrel-cli restore` and checked again.
set -uo pipefail

build=${1:-build/default}
cli=$(realpath "$build/bin/vandrel-cli")
gen=$(realpath "$build/bench/gencatalogue")
runs=${RUNS:-10}
races=${RACES:-40}
items=${ITEMS:-150000}
shapes=${SHAPES:-grows shrinks}
parts=" ${PARTS:-kill disk stream race} "
has() { [[ $parts == *" $1 "* ]]; }
dir=${VANDREL_BENCH_DIR:-/var/tmp}/vandrel-savecrash-d$'\xe9'j$'\xe0'
out=${OUT:-caf$'\xe9'.deu}
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir" || exit 2

"$gen" big.deu "$items" || exit 2
"$gen" small.deu 2000 || exit 2
"$gen" half.deu $((items / 2)) || exit 2
"$gen" mid1.deu 20000 --no-icons || exit 2
"$gen" mid2.deu 30000 --small || exit 2
# What rewrite makes of each: the bytes a complete save leaves.
for c in big small half mid1 mid2; do
  "$cli" rewrite $c.deu $c.ref || exit 2
done
printf 'big: %s bytes, half: %s bytes, small: %s bytes\n' "$(stat -c %s big.ref)" \
  "$(stat -c %s half.ref)" "$(stat -c %s small.ref)"

# The backup's journal header comes before the old content it keeps.
header=102
# Class of OUT after a killed run: old, new, new+backup, backup or DAMAGED.
classify() { # OUT OLD NEW
  local out=$1 old=$2 new=$3 backup
  backup=$(dirname "$out")/.$(basename "$out").vandrel-backup
  if cmp -s "$out" "$old"; then
    echo old
  elif cmp -s "$out" "$new"; then
    if [[ -f $backup ]]; then echo new+backup; else echo new; fi
  elif [[ -f $backup ]] && tail -c +$((header + 1)) "$backup" | cmp -s - "$old"; then
    echo backup
  else
    echo DAMAGED
  fi
}

sidefiles() { compgen -G '.vandrel-*.tmp' >/dev/null; }

# waitFor backup|write PID: waits until the rewrite PID begins the backup of OUT, or has
# completed it (so the write of OUT begins), or has ended.
waitFor() {
  if [[ $1 == backup ]]; then
    while ! sidefiles && [[ ! -e .$out.vandrel-backup ]] && kill -0 "$2" 2>/dev/null; do :; done
  else
    while [[ ! -e .$out.vandrel-backup ]] && kill -0 "$2" 2>/dev/null; do :; done
  fi
}

stage() { # OUT
  local b
  b=$(dirname "$1")/.$(basename "$1").vandrel-backup
  if [[ -f $b ]]; then echo "writing, backup kept"
  elif sidefiles; then echo "making backup"
  else echo "before backup or done"; fi
}

# recover OUT OLD NEW CLASS: what a user does on the program's advice, and what OUT then holds.
recover() {
  local out=$1 old=$2 new=$3 class=$4
  if ! "$cli" dump "$out" >/dev/null 2>recover.err; then
    grep -q 'is damaged' recover.err && "$cli" restore "$out" 2>>recover.err
  fi
  if [[ -e .$out.vandrel-backup ]]; then echo "BACKUP LEFT: $(tr '\n' ' ' <recover.err)"
  elif [[ $class == new* ]]; then cmp -s "$out" "$new" && echo "new kept" || echo "REVERTED"
  elif [[ $class == backup ]]; then cmp -s "$out" "$old" && echo "old restored" || echo "LOST"
  else cmp -s "$out" "$old" || cmp -s "$out" "$new" && echo "as it was" || echo "LOST"; fi
}

echo
has kill && echo "== kill -9 during an in-place rewrite ($runs runs each)"
has kill || shapes=""
for shape in $shapes; do
  case $shape in
  grows) old=small.ref new=big.ref in=big.deu ;;
  shrinks) old=big.ref new=half.ref in=half.deu ;;
  esac
  for from in backup write; do
    # The stage begins when the backup's part appears (from=backup) or when the backup is named
    # and the file's first byte is about to change (from=write); how long it lasts from there in
    # an uninterrupted run spreads the kills over it.
    cp $old "$out" && ln -f "$out" out-link.deu
    "$cli" rewrite $in "$out" &
    pid=$!
    waitFor $from $pid
    start=$(date +%s%N)
    wait $pid || exit 2
    total=$(( ($(date +%s%N) - start) / 1000000 ))
    declare -A count=([old]=0 [new]=0 [new+backup]=0 [backup]=0 [DAMAGED]=0)
    declare -A after=()
    for ((i = 0; i < runs; i++)); do
      rm -f "$out" out-link.deu ".$out.vandrel-backup" .vandrel-*.tmp
      cp $old "$out" && ln -f "$out" out-link.deu
      # Kill moments from the stage's start to a little past its usual end.
      delay=$(( total * i * 110 / (runs > 1 ? runs - 1 : 1) / 100 ))
      "$cli" rewrite $in "$out" 2>/dev/null &
      pid=$!
      waitFor $from $pid
      sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
      kill -9 $pid 2>/dev/null
      wait $pid 2>/dev/null
      class=$(classify "$out" $old $new)
      count[$class]=$(( ${count[$class]} + 1 ))
      where=$(stage "$out")
      outcome=$(recover "$out" $old $new "$class")
      after[$outcome]=$(( ${after[$outcome]:-0} + 1 ))
      cmp -s "$out" out-link.deu || outcome="$outcome, LINKS DIFFER"
      printf '  %-7s kill %5d ms after the %-6s began (stage: %5d ms): %-10s (%s) -> %s\n' \
        $shape $delay $from $total "$class" "$where" "$outcome"
    done
    printf '%s, kills from the %s on: old %d, new %d, new beside its backup %d, old in the backup %d, damaged %d of %d\n' \
      $shape $from ${count[old]} ${count[new]} ${count[new+backup]} ${count[backup]} ${count[DAMAGED]} $runs
    printf '  after the advised recovery:'
    for k in "${!after[@]}"; do printf ' %s %d,' "$k" "${after[$k]}"; done
    echo
    unset count after
  done
done

has disk && echo && echo "== full disk without fallocate (ext2)"
if ! has disk; then
  :
elif [[ $(id -u) -eq 0 ]] && command -v mkfs.ext2 >/dev/null && mkdir -p mnt &&
  truncate -s 24M ext2.img && mkfs.ext2 -q -F ext2.img && mount -o loop ext2.img mnt 2>/dev/null; then
  cp mid1.ref mnt/linked.deu && ln mnt/linked.deu mnt/linked2.deu
  cp mid1.ref mnt/plain.deu
  # Fill the disk, leaving about 64 KiB.
  free=$(( $(stat -f -c '%a * %S' mnt) ))
  fallocate -l $(( free - 65536 )) mnt/filler 2>/dev/null ||
    dd if=/dev/zero of=mnt/filler bs=64K count=$(( (free - 65536) / 65536 )) 2>/dev/null
  sync
  for target in linked plain; do
    "$cli" rewrite mid2.deu mnt/$target.deu 2>err.txt
    status=$?
    if cmp -s mnt/$target.deu mid1.ref; then whole=whole; else whole=CHANGED; fi
    printf '  %-6s status %d, file %s, beside it: %s; %s\n' $target $status $whole \
      "$(cd mnt && ls -A | grep -v -e '^linked' -e '^plain' -e filler -e lost+found | tr '\n' ' ')" "$(cat err.txt)"
  done
  "$cli" check mnt/linked.deu >/dev/null 2>&1; echo "  check linked.deu afterwards: status $?"
  umount mnt
else
  echo "  skipped: cannot make and mount an ext2 image here (needs root and a loop device)"
fi

if has stream; then
echo
echo "== stream targets"
"$cli" rewrite small.deu small.out >/dev/null
printf 'before\n' > log.txt
"$cli" rewrite small.deu /dev/stdout >> log.txt
s1=$?
{ printf 'before\n'; cat small.ref; } | cmp -s - log.txt && r1=kept || r1=LOST
echo "  rewrite IN /dev/stdout >> log: status $s1, every byte $r1 ($(stat -c %s log.txt) bytes)"
{ echo header; "$cli" rewrite small.deu /dev/stdout; echo footer; } > out.txt
s2=$?
{ echo header; cat small.ref; echo footer; } | cmp -s - out.txt && r2=kept || r2=LOST
echo "  { echo header; rewrite IN /dev/stdout; echo footer; } > out: every byte $r2 ($(stat -c %s out.txt) bytes)"
for name in /dev/stdout /dev/fd/1 /proc/self/fd/1; do
  "$cli" rewrite small.deu $name >&- 2>err.txt
  echo "  stdout closed, rewrite IN $name: status $? ($(cat err.txt))"
done

fi

if has race; then
echo
echo "== $races racing pairs of rewrites onto one hard-linked OUT"
mixed=0
declare -A statuses=()
for ((i = 0; i < races; i++)); do
  rm -f race.deu race2.deu
  cp small.ref race.deu && ln race.deu race2.deu
  "$cli" rewrite mid1.deu race.deu 2>race1.err & p1=$!
  "$cli" rewrite mid2.deu race2.deu 2>race2.err & p2=$!
  wait $p1; s1=$?
  wait $p2; s2=$?
  statuses["$s1/$s2"]=$(( ${statuses["$s1/$s2"]:-0} + 1 ))
  if ! cmp -s race.deu mid1.ref && ! cmp -s race.deu mid2.ref; then
    mixed=$((mixed + 1))
    echo "  run $i: MIXED ($(cat race1.err race2.err | tr '\n' ' '))"
  fi
done
printf '  statuses (first/second): '
for k in "${!statuses[@]}"; do printf '%s x%d  ' "$k" "${statuses[$k]}"; done
echo
echo "  mixed files: $mixed of $races"

echo "== $races races of set F F (a read, a change, a write) against rewrite B F"
# set must read what rewrite wrote or write before it: F ends as B, or as B changed by set,
# never as F's old content changed by set (a finished rewrite lost).
"$cli" set --key OWNER --value x mid2.ref setonmid2.ref 2>/dev/null
"$cli" set --key OWNER --value x small.ref setonsmall.ref 2>/dev/null
lost=0
declare -A ends=()
for ((i = 0; i < races; i++)); do
  cp small.ref race.deu
  "$cli" set --key OWNER --value x race.deu race.deu 2>/dev/null & p1=$!
  "$cli" rewrite mid2.deu race.deu 2>/dev/null & p2=$!
  wait $p1; wait $p2
  if cmp -s race.deu mid2.ref; then end="rewrite last"
  elif cmp -s race.deu setonmid2.ref; then end="set read rewrite's"
  elif cmp -s race.deu setonsmall.ref; then end="REWRITE LOST"; lost=$((lost + 1))
  else end=OTHER; fi
  ends[$end]=$(( ${ends[$end]:-0} + 1 ))
done
printf '  '
for k in "${!ends[@]}"; do printf '%s x%d  ' "$k" "${ends[$k]}"; done
echo
echo "  finished rewrites lost: $lost of $races"
fi
cd / && rm -rf "$dir"
