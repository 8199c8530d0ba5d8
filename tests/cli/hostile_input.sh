#!/usr/bin/env bash
# vandrel-cli against what a script or an attacker may hand it: a full or closed output, a named
# pipe without a writer, a device, a file name that is not UTF-8, an input that never ends.
# Each case must end at once with the documented exit status and a message naming the file.
#   hostile_input.sh VANDREL-CLI
set -uo pipefail
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

# expect NAME STATUS STDERR-PATTERN -- COMMAND...: runs the command with a time limit (10 s).
expect() {
  local name=$1 status=$2 pattern=$3
  shift 4
  local err got
  err=$(timeout 10 "$@" 2>&1 >/dev/null)
  got=$?
  if [ "$got" -ne "$status" ] || ! grep -qE -- "$pattern" <<<"$err"; then
    echo "FAIL: $name: status $got (want $status), stderr: ${err:0:300}"
    failures=$((failures + 1))
  fi
}
# The same with the command's stdout left alone (it is redirected inside).
expect_sh() {
  local name=$1 status=$2 pattern=$3 script=$4
  local err got
  err=$(timeout 10 bash -c "$script" 2>&1)
  got=$?
  if [ "$got" -ne "$status" ] || ! grep -qE -- "$pattern" <<<"$err"; then
    echo "FAIL: $name: status $got (want $status), stderr: ${err:0:300}"
    failures=$((failures + 1))
  fi
}

good=$dir/good.txt
printf 'TYP: Server\r\nNAZEV: Mail\r\n\r\n' >"$good"

# A full output: every command that prints reports it.
for command in "dump $good" "check $good" "types" "rewrite $good -" "--help"; do
  expect_sh "$command > /dev/full" 2 "^vandrel-cli: standard output: I/O error 28 \(No space left on device\)$" \
    "'$cli' $command >/dev/full"
done
# A closed output and a pipe whose reader is gone.
expect_sh "dump with stdout closed" 2 "^vandrel-cli: standard output: I/O error 9 \(Bad file descriptor\)$" \
  "'$cli' dump '$good' >&-"
big=$dir/big.txt
for i in $(seq 1 20000); do printf 'NAZEV: item %d\r\nTYP: x\r\n\r\n' "$i"; done >"$big"
expect_sh "dump into a closed pipe" 2 "^vandrel-cli: standard output: I/O error 32 \(Broken pipe\)$" \
  "'$cli' dump '$big' | head -c 10 >/dev/null; exit \${PIPESTATUS[0]}"

# Not a regular file: refused at once, nothing waits for a writer.
mkfifo "$dir/fifo"
expect "named pipe" 2 "^vandrel-cli: $dir/fifo: Not a regular file$" -- "$cli" dump "$dir/fifo"
expect "named pipe in check" 2 "^vandrel-cli: $dir/fifo: Not a regular file$" -- "$cli" check "$dir/fifo"
expect "named pipe as rewrite input" 2 "^vandrel-cli: $dir/fifo: Not a regular file$" -- \
  "$cli" rewrite "$dir/fifo" "$dir/out.txt"
ln -s /dev/zero "$dir/zero-link"
expect "link to /dev/zero" 2 "^vandrel-cli: $dir/zero-link: Not a regular file$" -- "$cli" dump "$dir/zero-link"
expect "missing file" 2 "^vandrel-cli: $dir/none.txt: File not found$" -- "$cli" check "$dir/none.txt"

# A name that is not UTF-8 reaches the system as given, for reading and for a missing file.
latin=$(printf '%s/caf\xe9.txt' "$dir")
cp "$good" "$latin"
expect "non-UTF-8 name" 0 "^$" -- "$cli" check "$latin"
out=$("$cli" dump "$latin")
[ "$out" = '{"items":[{"name":"Mail","lines":["TYP=Server","NAZEV=Mail"]}],"messages":[]}' ] ||
  { echo "FAIL: dump of a non-UTF-8 name: $out"; failures=$((failures + 1)); }
missing=$(printf '%s/nic\xe9.txt' "$dir")
err=$("$cli" dump "$missing" 2>&1 >/dev/null)
[ "$err" = "vandrel-cli: $missing: File not found" ] ||
  { echo "FAIL: missing non-UTF-8 name: $err"; failures=$((failures + 1)); }
# rewrite writes under the name given, never under another one.
expect "rewrite to a non-UTF-8 name" 0 "^$" -- "$cli" rewrite "$good" "$missing"
printf 'TYP:Server\r\nNAZEV:Mail\r\n\r\n' | cmp -s - "$missing" ||
  { echo "FAIL: rewrite to a non-UTF-8 name: $(od -c "$missing" 2>&1 | head -3)"; failures=$((failures + 1)); }
if ls "$dir" | grep -q $'\xef\xbf\xbd'; then
  echo "FAIL: rewrite wrote a file under a changed name"
  failures=$((failures + 1))
fi

# Standard input that never ends: memory runs out and is reported, not a crash. (AddressSanitizer
# reserves more address space than the limit allows, so its build skips this case.)
if ! ldd "$cli" | grep -q libasan; then
expect_sh "endless line on standard input" 2 "^vandrel-cli: standard input: Out of memory$" \
  "cat /dev/zero | (ulimit -v 400000; '$cli' dump - >/dev/null)"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all cases passed"
