#!/usr/bin/env bash
# vandrel-cli writing where a script points it: standard output under its other names (appended
# to, after a header, closed), JSON that would inject lines or items into the catalogue, and a
# file that an interrupted save left with a backup beside it (also under names that are no UTF-8).
#   save_targets.sh VANDREL-CLI PLANTBACKUP
set -uo pipefail
cli=$1
plant=$2
dir=$(mktemp -d)
trap 'chattr -i "$dir/closed" 2>/dev/null; chmod -R u+w "$dir"; rm -rf "$dir"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect NAME STATUS STDERR-PATTERN SCRIPT: runs the script (10 s at most) and checks its status
# and what it printed on stderr.
expect() {
  local name=$1 status=$2 pattern=$3 script=$4
  local err got
  err=$(timeout 10 bash -c "$script" 2>&1)
  got=$?
  if [ "$got" -ne "$status" ] || ! LC_ALL=C grep -qE -- "$pattern" <<<"$err"; then
    fail "$name: status $got (want $status), stderr: ${err:0:300}"
  fi
}
# same_bytes NAME FILE EXPECTED-FILE
same_bytes() {
  cmp -s "$2" "$3" || fail "$1: $(od -c "$2" | head -5)"
}

in=$dir/in.deu
printf 'NAZEV: Mail\r\nTYP: Server\r\n\r\nNAZEV: Web\r\n\r\n' >"$in"
written=$dir/written.deu
"$cli" rewrite "$in" "$written" || fail "plain rewrite"

# Standard output under its other names is written where it stands: ">>" appends, a header
# written before stays, and so does what follows.
for name in /dev/stdout /dev/fd/1 /proc/self/fd/1; do
  printf 'log line\n' >"$dir/log"
  "$cli" rewrite "$in" "$name" >>"$dir/log" || fail "rewrite to $name >>: status $?"
  { printf 'log line\n'; cat "$written"; } >"$dir/want"
  same_bytes "rewrite to $name >> log" "$dir/log" "$dir/want"

  { echo header; "$cli" rewrite "$in" "$name"; echo footer; } >"$dir/framed"
  { echo header; cat "$written"; echo footer; } >"$dir/want"
  same_bytes "header, rewrite to $name, footer" "$dir/framed" "$dir/want"

  expect "rewrite to $name with stdout closed" 2 \
    "^vandrel-cli: $name: standard output is closed \(I/O error 9\); nothing was written$" \
    "'$cli' rewrite '$in' $name >&-"
done
"$cli" export --format=json "$in" >"$dir/in.json" || fail "export"
{ echo header; "$cli" import-json "$dir/in.json" /dev/stdout; } >"$dir/framed"
{ echo header; cat "$written"; } >"$dir/want"
same_bytes "header, import-json to /dev/stdout" "$dir/framed" "$dir/want"
expect "import-json to /dev/stdout with stdout closed" 2 \
  "^vandrel-cli: /dev/stdout: standard output is closed \(I/O error 9\); nothing was written$" \
  "'$cli' import-json '$dir/in.json' /dev/stdout >&-"
ln -s /dev/stdout "$dir/out-link"
expect "rewrite to a link to /dev/stdout with stdout closed" 2 "standard output is closed" \
  "'$cli' rewrite '$in' '$dir/out-link' >&-"
expect "rewrite to - with stdout closed" 2 \
  "^vandrel-cli: standard output: I/O error 9 \(Bad file descriptor\)$" "'$cli' rewrite '$in' - >&-"

# OUT a loop of symbolic links: an error that names the link once, and the link stays a link.
ln -s "$dir/loop-b" "$dir/loop-a"
ln -s "$dir/loop-a" "$dir/loop-b"
expect "rewrite to a link loop" 2 "^vandrel-cli: $dir/loop-a leads through a loop of symbolic links" \
  "'$cli' rewrite '$in' '$dir/loop-a'"
[ "$(readlink "$dir/loop-a")" = "$dir/loop-b" ] || fail "rewrite to a link loop replaced the link"

# A folder that takes no new file (no temporary file, no backup): OUT is overwritten only with
# --in-place, and the message says that no backup could be made. (chmod stops no root: root gets
# an immutable folder where the file system has them.)
mkdir "$dir/closed"
printf 'NAZEV:old\r\n\r\n' >"$dir/closed/out.deu"
cp "$dir/closed/out.deu" "$dir/old.deu"
chmod 555 "$dir/closed"
[ "$(id -u)" -eq 0 ] && chattr +i "$dir/closed" 2>/dev/null
if ! touch "$dir/closed/probe" 2>/dev/null; then
  expect "rewrite into a closed folder" 2 \
    "^vandrel-cli: No backup of $dir/closed/out.deu could be made beside it; $dir/closed/out.deu was not written \(--in-place overwrites it in place without a backup\)$" \
    "'$cli' rewrite '$in' '$dir/closed/out.deu'"
  same_bytes "rewrite into a closed folder leaves OUT alone" "$dir/closed/out.deu" "$dir/old.deu"
  expect "import-json into a closed folder" 2 "^vandrel-cli: No backup of $dir/closed/out.deu could be made beside it; nothing was written$" \
    "'$cli' import-json '$dir/in.json' '$dir/closed/out.deu'"
  same_bytes "import-json into a closed folder leaves OUT alone" "$dir/closed/out.deu" "$dir/old.deu"
  expect "rewrite --in-place into a closed folder" 0 "^$" "'$cli' rewrite --in-place '$in' '$dir/closed/out.deu'"
  same_bytes "rewrite --in-place into a closed folder" "$dir/closed/out.deu" "$written"
else
  echo "skipped: no folder here refuses new files"
fi
chattr -i "$dir/closed" 2>/dev/null
chmod 755 "$dir/closed"

# JSON whose text would come back as other lines or items, or stop the read: refused, OUT kept.
printf 'NAZEV:kept\r\n\r\n' >"$dir/kept.deu"
cp "$dir/kept.deu" "$dir/kept-before.deu"
while IFS='|' read -r name line pattern; do
  printf '{"items":[[["NAZEV","a"],%s]]}' "$line" >"$dir/hostile.json"
  expect "import-json: $name" 2 "^vandrel-cli: $dir/hostile.json: item 1: line 2.*$pattern.*; it would not read back$" \
    "'$cli' import-json '$dir/hostile.json' '$dir/kept.deu'"
  same_bytes "import-json: $name leaves OUT alone" "$dir/kept.deu" "$dir/kept-before.deu"
done <<'ROWS'
line break and a new item in a value|["URL","x\r\n\r\nTYP:x"]|the value of "URL" holds a line break
LF in a value|["POPIS","a\nNAZEV:b"]|the value of "POPIS" holds a line break
Ctrl-Z in a value|["URL","a\u001a"]|the value of "URL" holds a Ctrl-Z
line break in a key|["X\r\nTYP","v"]|the key "X\\r\\nTYP" holds a line break
colon in a key|["TYP:x","v"]|the key "TYP:x" holds ":"
equals in a key|["A=B","v"]|the key "A=B" holds "="
line without a value|["garbage"]|has no value
blank before a key|[" NAZEV","Hidden"]|the key " NAZEV" begins with a blank
blank after a value|["URL","x "]|the value of "URL" ends with a blank
ROWS

# A backup beside a file: an interrupted save, whose journal tells what the file should hold.
# A damaged file (neither the old nor the new content): every command that reads or writes it
# names the backup and stops, unless --ignore-backup, which keeps the backup; restore puts the old
# content back and removes the backup. The same for a file whose name and folder are no UTF-8.
new=$dir/new.deu
printf 'NAZEV:New\r\n\r\n' >"$new"
mkdir "$dir/"$'d\xe9j\xe0'
for file in "$dir/saved.deu" "$dir/"$'d\xe9j\xe0/caf\xe9.deu'; do
  backup=$(dirname "$file")/.$(basename "$file").vandrel-backup
  kept=$(dirname "$file")/.$(basename "$file").vandrel-kept
  # The message shows a backup's name that is no UTF-8 as text shows it.
  shown=$backup
  [ "$file" = "$dir/saved.deu" ] || shown="$dir/.*/\.caf.*\.deu\.vandrel-backup"
  printf 'NAZEV: half\r\n' >"$file"
  "$plant" "$in" "$new" "$backup"
  for command in "dump '$file'" "check '$file'" "export --format=csv '$file'" "diff '$in' '$file'" \
    "rewrite '$file' '$dir/copy.deu'" "rewrite '$in' '$file'" "import-json '$dir/in.json' '$file'"; do
    expect "$command with a backup" 2 \
      "^vandrel-cli: $file: a save of this file was interrupted and the file is damaged; its previous content is in $shown " \
      "'$cli' $command"
    printf 'NAZEV: half\r\n' | cmp -s - "$file" || fail "$command with a backup changed the file"
  done
  expect "dump --ignore-backup" 0 "^$" "'$cli' dump --ignore-backup '$file' >/dev/null"
  [ -e "$backup" ] || fail "dump --ignore-backup removed the backup"
  expect "restore" 0 "was restored from its backup" "'$cli' restore '$file'"
  same_bytes "restore puts the backup back" "$file" "$in"
  [ -e "$backup" ] && fail "restore left the backup"
  expect "restore without a backup" 2 "^vandrel-cli: No backup of $file to restore$" "'$cli' restore '$file'"
  expect "dump after restore" 0 "^$" "'$cli' dump '$file' >/dev/null"

  # Written over with --ignore-backup: the backup's old content is kept in a file of its own.
  printf 'NAZEV: half\r\n' >"$file"
  "$plant" "$in" "$new" "$backup"
  expect "rewrite --ignore-backup onto a damaged file" 0 "is now in" \
    "'$cli' rewrite --ignore-backup '$new' '$file'"
  same_bytes "rewrite --ignore-backup wrote the file" "$file" "$new"
  same_bytes "rewrite --ignore-backup kept the old content" "$kept" "$in"
  [ -e "$backup" ] && fail "rewrite --ignore-backup left a backup under its name"
  rm -f "$kept"
done

# The save finished before its backup went, or had not begun: the backup goes without a word
# of refusal, and the file stays as it is; restore never takes back a finished save.
file=$dir/settled.deu
backup=$dir/.settled.deu.vandrel-backup
cp "$new" "$file" && "$plant" "$in" "$new" "$backup"
expect "dump after a finished save" 0 "^vandrel-cli: The last save of $file was complete; its backup was removed$" \
  "'$cli' dump '$file' >/dev/null"
same_bytes "a finished save is kept" "$file" "$new"
[ -e "$backup" ] && fail "the backup of a finished save stayed"
cp "$new" "$file" && "$plant" "$in" "$new" "$backup"
expect "restore after a finished save" 0 "was complete; its backup was removed" "'$cli' restore '$file'"
same_bytes "restore kept the finished save" "$file" "$new"
cp "$in" "$file" && "$plant" "$in" "$new" "$backup"
expect "check before the save began" 1 "^$" "'$cli' check '$file' >/dev/null"
same_bytes "a file the save never touched stays" "$file" "$in"
[ -e "$backup" ] && fail "the backup of a save that never began stayed"

# Another program's file at the backup's name (no journal, or a link) is never read, taken,
# followed or removed, and blocks nothing.
printf 'NAZEV: half\r\n' >"$file"
printf 'somebody else\n' >"$backup"
expect "dump beside another program's file" 0 "$backup is a file of another program" \
  "'$cli' dump '$file' >/dev/null"
expect "restore from another program's file" 2 "another program" "'$cli' restore '$file'"
printf 'somebody else\n' | cmp -s - "$backup" || fail "another program's file was changed"
printf 'NAZEV: half\r\n' | cmp -s - "$file" || fail "another program's file was copied in"
expect "rewrite beside another program's file" 0 "" "'$cli' rewrite '$in' '$file'"
printf 'somebody else\n' | cmp -s - "$backup" || fail "a save replaced another program's file"
rm -f "$backup"
printf 'secret\n' >"$dir/secret" && ln -s "$dir/secret" "$backup"
expect "restore from a link" 2 "another program" "'$cli' restore '$file'"
printf 'secret\n' | cmp -s - "$file" && fail "restore followed a link at the backup's name"
rm -f "$backup"
# A file another program is saving (its lock held, its backup beside it): every command that
# reads or writes it waits, then says so, and never calls the save interrupted.
if command -v flock >/dev/null; then
  file=$dir/busy.deu
  cp "$in" "$file" && "$plant" "$in" "$new" "$dir/.busy.deu.vandrel-backup"
  # This script holds the lock, as the saving program would.
  exec 9<"$file"
  flock -x 9
  for command in "dump '$file'" "rewrite '$in' '$file'" "set --remove TYP '$file' '$file'" "restore '$file'"; do
    expect "$command while another program saves" 2 "$file is being saved by another program" \
      "'$cli' $command >/dev/null"
  done
  exec 9<&-
  same_bytes "nothing written while another program saved" "$file" "$in"
fi
expect "--ignore-backup on types" 2 "ignore-backup" "'$cli' types --ignore-backup"
expect "--ignore-backup on restore" 2 "ignore-backup" "'$cli' restore --ignore-backup '$in'"
expect "restore of standard input" 2 "standard input has no backup" "'$cli' restore -"
expect "restore without a file" 2 "usage: vandrel-cli restore FILE" "'$cli' restore"

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all cases passed"
