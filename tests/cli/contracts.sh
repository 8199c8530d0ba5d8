#!/usr/bin/env bash
# The contracts that every command of vandrel-cli keeps, run as one table over all of them:
# "-" for standard input (and standard output where a command writes a file), any file name as the
# bytes given, 3 for a read that stopped early, 2 and the file's name for a file error, check's
# worst status over all its files, and no success when OUT's folder takes no temporary file.
#   contracts.sh VANDREL-CLI PLANTBACKUP
set -uo pipefail
cli=$(realpath "$1")
plant=$(realpath "$2")
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
dir=$(mktemp -d)
trap 'chmod -R u+w "$dir"; rm -rf "$dir"' EXIT
cd "$dir" || exit 1
export cli plant
# shellcheck source=table.sh
source "$here/table.sh"

# The fixtures: a clean catalogue, one that reads clean but fails validation (an empty URL), one
# whose read stops early at line 4, and what export and rewrite give for the clean one.
printf 'TYP: Server\r\nNAZEV: Mail\r\n\r\n' >good.deu
printf 'TYP: Server\r\nNAZEV: Web\r\nURL:\r\n\r\n' >bad.deu
printf 'TYP: Server\r\nNAZEV: Mail\r\n\r\ngarbage\r\nNAZEV: x\r\n' >part.deu
printf 'TYP:Server\r\nNAZEV:Mail\r\n\r\n' >written.deu
"$cli" export --format=json good.deu >good.json || fail "export of the fixture"
"$cli" export --format=csv good.deu >good.csv || fail "export of the fixture"
"$cli" dump good.deu >good.dump || fail "dump of the fixture"
printf '{"items":[[["NAZEV","a"]' >cut.json
cp good.deu $'caf\xe9.deu'
cp good.json $'caf\xe9.json'

run_table <<'ROWS'
dump from standard input|0||good.dump|"$cli" dump - <good.deu
check from standard input|0||~|"$cli" check - <good.deu
rewrite from standard input|0|||"$cli" rewrite - out.deu <good.deu && cmp out.deu written.deu
rewrite to standard output|0||written.deu|"$cli" rewrite good.deu -
rewrite from and to standard|0||written.deu|"$cli" rewrite - - <good.deu
diff, OLD from standard input|0||~|"$cli" diff - good.deu <good.deu
diff, NEW from standard input|1||~|"$cli" diff good.deu - <bad.deu
diff, both standard input|2|^vandrel-cli: diff reads standard input once||"$cli" diff - - <good.deu
export from standard input|0||good.csv|"$cli" export --format=csv - <good.deu
import-json from standard input|0|||"$cli" import-json - out.deu <good.json && cmp out.deu written.deu
import-json to standard output|0||written.deu|"$cli" import-json good.json -; s=$?; [ -e ./- ] && { echo "WRONG: a file named -" >&2; exit 99; }; exit $s
import-json from and to standard|0||written.deu|"$cli" import-json - - <good.json
restore of standard input|2|^vandrel-cli: restore puts a file back; standard input has no backup$||"$cli" restore -

dump of a non-UTF-8 name|0||good.dump|"$cli" dump $'caf\xe9.deu'
check of a non-UTF-8 name|0||~|"$cli" check $'caf\xe9.deu'
rewrite of a non-UTF-8 name|0|||"$cli" rewrite $'caf\xe9.deu' out.deu && cmp out.deu written.deu
rewrite to a non-UTF-8 name|0|||"$cli" rewrite good.deu $'out\xe9.deu' && cmp $'out\xe9.deu' written.deu && ! ls -a | grep -q $'\xef\xbf\xbd'
diff of non-UTF-8 names|0||~|"$cli" diff $'caf\xe9.deu' $'caf\xe9.deu'
export of a non-UTF-8 name|0||good.json|"$cli" export --format=json $'caf\xe9.deu'
import-json from a non-UTF-8 name|0|||"$cli" import-json $'caf\xe9.json' out.deu && cmp out.deu written.deu
rewrite into a non-UTF-8 folder|0|||mkdir -p $'d\xff' && "$cli" rewrite good.deu $'d\xff/out\xe9.deu' && cmp $'d\xff/out\xe9.deu' written.deu && "$cli" rewrite good.deu $'d\xff/out.deu' && cmp $'d\xff/out.deu' written.deu && [ "$(ls -A $'d\xff' | wc -l)" -eq 2 ]
rewrite to a non-UTF-8 link, kept a link|0|||cp good.deu $'t\xe9.deu' && ln -sf $'t\xe9.deu' $'l\xe9' && "$cli" rewrite bad.deu $'l\xe9' && [ -L $'l\xe9' ] && "$cli" rewrite good.deu $'l\xe9' && cmp $'t\xe9.deu' written.deu
rewrite to a non-UTF-8 name with a hard link|0|||cp good.deu $'h\xe9.deu' && ln -f $'h\xe9.deu' hard.deu && "$cli" rewrite good.deu $'h\xe9.deu' && cmp hard.deu written.deu && ! ls -A | grep -q vandrel-backup
import-json to a non-UTF-8 name|0|||"$cli" import-json good.json $'out\xe9.deu' && cmp $'out\xe9.deu' written.deu
rewrite over a hard-linked non-UTF-8 name in a non-UTF-8 folder|0|||mkdir -p $'hf\xff' && cp good.deu $'hf\xff/h\xe9.deu' && ln -f $'hf\xff/h\xe9.deu' hf.deu && "$cli" rewrite bad.deu $'hf\xff/h\xe9.deu' && "$cli" rewrite good.deu $'hf\xff/h\xe9.deu' && cmp hf.deu written.deu && ! ls -A $'hf\xff' | grep -q vandrel
rewrite to a non-UTF-8 link loop|2|^vandrel-cli: lp. leads through a loop of symbolic links||ln -s $'lp\xe9' $'lp\xe9' && "$cli" rewrite good.deu $'lp\xe9'; s=$?; [ -L $'lp\xe9' ] || exit 99; exit $s
rewrite into a missing non-UTF-8 folder|2|^vandrel-cli: no./out\.deu: Invalid filename$||"$cli" rewrite good.deu $'no\xff/out.deu'
dump of a non-UTF-8 name with a backup|2|^vandrel-cli: bk.\.deu: a save of this file was interrupted and the file is damaged; its previous content is in /.*/\.bk.\.deu\.vandrel-backup \(||cp part.deu $'bk\xe9.deu' && "$plant" good.deu written.deu $'.bk\xe9.deu.vandrel-backup' && "$cli" dump $'bk\xe9.deu'
dump of an absolute non-UTF-8 name with a backup, the backup named by its bytes|2|^vandrel-cli: /.*/ab.\.deu: a save of this file was interrupted and the file is damaged; its previous content is in /.*/\.ab.\.deu\.vandrel-backup \(||cp part.deu $'ab\xe9.deu' && "$plant" good.deu written.deu $'.ab\xe9.deu.vandrel-backup' && "$cli" dump "$PWD"/$'ab\xe9.deu'
check in a non-UTF-8 folder with a backup, the backup named by its bytes|2|^vandrel-cli: bg./a\.deu: a save of this file was interrupted and the file is damaged; its previous content is in /.*/bg./\.a\.deu\.vandrel-backup \(||mkdir -p $'bg\xff' && cp part.deu $'bg\xff/a.deu' && "$plant" good.deu written.deu $'bg\xff/.a.deu.vandrel-backup' && "$cli" check $'bg\xff/a.deu'
rewrite onto a file with a backup in a non-UTF-8 folder|2|^vandrel-cli: bf./a\.deu: a save of this file was interrupted||mkdir -p $'bf\xff' && cp part.deu $'bf\xff/a.deu' && "$plant" good.deu written.deu $'bf\xff/.a.deu.vandrel-backup' && "$cli" rewrite good.deu $'bf\xff/a.deu'; s=$?; cmp -s $'bf\xff/a.deu' part.deu || exit 99; exit $s
restore of a non-UTF-8 name|0|was restored from its backup$||cp part.deu $'r\xe9.deu' && "$plant" good.deu written.deu $'.r\xe9.deu.vandrel-backup' && "$cli" restore $'r\xe9.deu' && cmp $'r\xe9.deu' good.deu && [ ! -e $'.r\xe9.deu.vandrel-backup' ]
restore in a non-UTF-8 folder, a hard link kept|0|was restored from its backup$||mkdir -p $'rf\xff' && cp part.deu $'rf\xff/a\xe9.deu' && ln -f $'rf\xff/a\xe9.deu' rhard.deu && "$plant" good.deu written.deu $'rf\xff/.a\xe9.deu.vandrel-backup' && "$cli" restore $'rf\xff/a\xe9.deu' && cmp rhard.deu good.deu && [ ! -e $'rf\xff/.a\xe9.deu.vandrel-backup' ]

dump of a missing file|2|^vandrel-cli: none.deu: File not found$||"$cli" dump none.deu
check of a missing file|2|^vandrel-cli: none.deu: File not found$||"$cli" check none.deu
rewrite of a missing file|2|^vandrel-cli: none.deu: File not found$||"$cli" rewrite none.deu out.deu; s=$?; [ -e out.deu ] && exit 99; exit $s
rewrite into a missing folder|2|^vandrel-cli: no/out.deu: ||"$cli" rewrite good.deu no/out.deu
diff of a missing OLD|2|^vandrel-cli: none.deu: File not found$||"$cli" diff none.deu good.deu
diff of a missing NEW|2|^vandrel-cli: none.deu: File not found$||"$cli" diff good.deu none.deu
export of a missing file|2|^vandrel-cli: none.deu: File not found$||"$cli" export --format=csv none.deu
import-json of a missing file|2|^vandrel-cli: none.json: File not found$||"$cli" import-json none.json out.deu
import-json into a missing folder|2|^vandrel-cli: no/out.deu: ||"$cli" import-json good.json no/out.deu
restore of a file without a backup|2|^vandrel-cli: No backup of good.deu to restore$||"$cli" restore good.deu
restore of a non-UTF-8 name without a backup|2|^vandrel-cli: No backup of nic.\.deu to restore$||"$cli" restore $'nic\xe9.deu'
missing non-UTF-8 name|2|^vandrel-cli: nic.\.deu: File not found$||"$cli" dump $'nic\xe9.deu'
export of a missing non-UTF-8 name|2|^vandrel-cli: nic.\.deu: File not found$||"$cli" export --format=csv $'nic\xe9.deu'
diff of a missing non-UTF-8 name|2|^vandrel-cli: nic.\.deu: File not found$||"$cli" diff good.deu $'nic\xe9.deu'

dump of a partly read file|3||~|"$cli" dump part.deu
check of a partly read file|3||~|"$cli" check part.deu
rewrite of a partly read file|3|^vandrel-cli: part.deu: read only up to line 4, 19 bytes not read; out.deu not written||"$cli" rewrite part.deu out.deu; s=$?; [ -e out.deu ] && exit 99; exit $s
rewrite --partial of a partly read file|3|^PARSER: Line 4||"$cli" rewrite --partial part.deu out.deu
diff of a partly read OLD|3|^vandrel-cli: part.deu: read only up to line 4; the rest is not compared$|~|"$cli" diff part.deu good.deu
diff of a partly read NEW|3|^vandrel-cli: part.deu: read only up to line 4; the rest is not compared$|~|"$cli" diff good.deu part.deu
export of a partly read file|3|^PARSER: Line 4: No ":", "garbage" found...$|good.csv|"$cli" export --format=csv part.deu
dump of a partly read standard input|3||~|"$cli" dump - <part.deu
import-json of cut JSON|2|^vandrel-cli: cut.json: not JSON at byte||"$cli" import-json cut.json out.deu

check: a validation error|1||~|"$cli" check bad.deu
check --warnings: a validation error|1||~|"$cli" check --warnings bad.deu
check --json: a validation error|1||~|"$cli" check --json bad.deu
check: the worst of clean, failing|1||~|"$cli" check good.deu bad.deu
check: the worst of failing, clean|1||~|"$cli" check bad.deu good.deu
check --json: the worst of failing, clean|1||~|"$cli" check --json bad.deu good.deu
check: the worst of partly read, failing, clean|3||~|"$cli" check part.deu bad.deu good.deu
check: the worst of clean, partly read|3||~|"$cli" check good.deu part.deu
check: the worst of failing, partly read, clean|3||~|"$cli" check bad.deu part.deu good.deu
check --json: the worst of partly read, clean|3||~|"$cli" check --json part.deu good.deu
check: a missing file after the others|2|^vandrel-cli: none.deu: File not found$|~|"$cli" check part.deu bad.deu none.deu
ROWS

# OUT in a folder that takes no new file: no temporary file, so no safe save and no backup.
# rewrite and import-json say so, write nothing and fail; --in-place writes. Root ignores the
# folder's permissions, so root runs these as nobody.
mkdir closed
cp good.deu closed/out.deu
cp good.deu closed/$'out\xe9.deu'
chmod 666 closed/*
chmod 555 closed
chmod 755 "$dir"
chmod 644 ./*.deu ./*.json
as_user=
if [ "$(id -u)" -eq 0 ]; then
  if setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
    as_user='setpriv --reuid=65534 --regid=65534 --clear-groups'
  else
    as_user=none
  fi
fi
if [ "$as_user" != none ]; then
  export as_user
  run_table <<'ROWS'
rewrite into a closed folder|2|^vandrel-cli: No backup of closed/out.deu could be made beside it; closed/out.deu was not written \(--in-place overwrites it in place without a backup\)$||$as_user "$cli" rewrite bad.deu closed/out.deu; s=$?; cmp -s closed/out.deu good.deu || exit 99; exit $s
rewrite into a closed folder, non-UTF-8 name|2|^vandrel-cli: No backup of closed/out.\.deu could be made beside it; closed/out.\.deu was not written||$as_user "$cli" rewrite bad.deu closed/$'out\xe9.deu'; s=$?; cmp -s closed/$'out\xe9.deu' good.deu || exit 99; exit $s
rewrite of a new file into a closed folder|2|^vandrel-cli: closed/new.deu: File access denied$||$as_user "$cli" rewrite good.deu closed/new.deu
import-json into a closed folder|2|^vandrel-cli: No backup of closed/out.deu could be made beside it; nothing was written$||$as_user "$cli" import-json good.json closed/out.deu; s=$?; cmp -s closed/out.deu good.deu || exit 99; exit $s
rewrite --in-place into a closed folder|0|||$as_user "$cli" rewrite --in-place good.deu closed/out.deu && cmp closed/out.deu written.deu
ROWS
else
  echo "skipped: the closed folder (running as root, and setpriv cannot drop to nobody)"
fi

finish
