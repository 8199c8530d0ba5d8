#!/usr/bin/env bash
# vandrel-cli set as one table: each operation on all items and on the items --match selects, the
# bytes written, the report on stderr, "-" for standard input and output, names as bytes, the
# statuses of a missing, partly read or reported input and of a wrong command line (OUT then left
# alone), the backup of an interrupted save, a closed standard output.
#   set_command.sh VANDREL-CLI PLANTBACKUP
set -uo pipefail
cli=$(realpath "$1")
plant=$(realpath "$2")
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
export cli
# shellcheck source=table.sh
source "$here/table.sh"

# Three items; Db spells its URL key in lower case. The want-* files are what set writes.
printf 'NAZEV: Mail\r\nTYP: Server\r\nURL: x\r\n\r\nNAZEV: Web\r\nTYP: Server\r\n\r\nNAZEV: Db\r\nTYP: Database\r\nurl: y\r\n\r\n' >cat.deu
printf 'NAZEV:Mail\r\nTYP:Server\r\nURL:x\r\n\r\nNAZEV:Web\r\nTYP:Server\r\n\r\nNAZEV:Db\r\nTYP:Database\r\nurl:y\r\n\r\n' >want-same.deu
printf 'NAZEV:Mail\r\nTYP:Server\r\nURL:z\r\n\r\nNAZEV:Web\r\nTYP:Server\r\nURL:z\r\n\r\nNAZEV:Db\r\nTYP:Database\r\nurl:z\r\n\r\n' >want-set.deu
printf 'NAZEV:Mail\r\nTYP:Server\r\nURL:x\r\n\r\nNAZEV:Web\r\nTYP:Server\r\n\r\nNAZEV:Db\r\nTYP:Database\r\nurl:x\r\n\r\n' >want-set-db.deu
printf 'NAZEV:Mail\r\nTYP:Server\r\nURL:-5\r\n\r\nNAZEV:Web\r\nTYP:Server\r\nURL:-5\r\n\r\nNAZEV:Db\r\nTYP:Database\r\nurl:y\r\n\r\n' >want-set-servers.deu
printf 'NAZEV:Mail\r\nTYP:Server\r\nLINK:x\r\n\r\nNAZEV:Web\r\nTYP:Server\r\n\r\nNAZEV:Db\r\nTYP:Database\r\nLINK:y\r\n\r\n' >want-rename.deu
printf 'NAZEV:Mail\r\nURL:x\r\n\r\nNAZEV:Web\r\n\r\nNAZEV:Db\r\nurl:y\r\n\r\n' >want-remove.deu
printf 'NAZEV:Mail\r\nTYP:Server\r\nURL:\xe8=1\r\n\r\nNAZEV:Web\r\nTYP:Server\r\nURL:\xe8=1\r\n\r\nNAZEV:Db\r\nTYP:Database\r\nurl:\xe8=1\r\n\r\n' >want-set-czech.deu
# A read that stops at line 4; one whose reader has something to say (a block without NAZEV).
printf 'NAZEV: Mail\r\nURL: x\r\n\r\ngarbage\r\nNAZEV: x\r\n' >part.deu
printf 'TYP: Server\r\nURL: x\r\n\r\n' >noname.deu
printf 'NAZEV: A\r\nICON: 1\r\nicon: 2\r\n\r\n' >icons.deu
printf 'NAZEV:A\r\n\r\n' >want-icons.deu
cp cat.deu $'caf\xe9.deu'
# backed.deu holds neither the old nor the new content of the save its backup records: damaged.
cp cat.deu backed.deu
"$plant" part.deu noname.deu .backed.deu.vandrel-backup

# The scripts check OUT with "same": it must equal the fixture, or the row fails with status 99.
cat >same <<'EOF'
#!/usr/bin/env bash
cmp -s "$1" "$2" || { echo "WRONG: $1 is not $2: $(od -c "$1" | head -5)" >&2; exit 99; }
EOF
chmod +x same
# "untouched": the row's status, and OUT not made.
cat >untouched <<'EOF'
#!/usr/bin/env bash
s=$1
[ -e out.deu ] && { echo "WRONG: out.deu written" >&2; exit 99; }
exit "$s"
EOF
chmod +x untouched

run_table <<'ROWS'
set on all items: changed, added, case kept|0|^3 items, 3 lines changed$||"$cli" set --key URL --value z cat.deu out.deu && ./same out.deu want-set.deu
set on the items a name matches|0|^1 item, 1 line changed$||"$cli" set --match '^DB$' --in names --key url --value x cat.deu out.deu && ./same out.deu want-set-db.deu
set on the items a value matches, a value beginning with -|0|^2 items, 2 lines changed$||"$cli" set --match=server --in=values --key=URL --value=-5 cat.deu out.deu && ./same out.deu want-set-servers.deu
set --value -5 as two words|0|^2 items, 2 lines changed$||"$cli" set --match server --in values --key URL --value -5 cat.deu out.deu && ./same out.deu want-set-servers.deu
--match looks everywhere by default|0|^2 items, 2 lines changed$||"$cli" set --match SERV --key URL --value -5 cat.deu out.deu && ./same out.deu want-set-servers.deu
--match in keys only|0|^1 item, 1 line changed$||"$cli" set --match '^url$' --in keys --key url --value x cat.deu out.deu && ./same out.deu want-set-db.deu
--match in names only, not values|0|^0 items, 0 lines changed$||"$cli" set --match server --in names --key URL --value -5 cat.deu out.deu && ./same out.deu want-same.deu
--match that matches nothing|0|^0 items, 0 lines changed$||"$cli" set --match nothing --key URL --value z cat.deu out.deu && ./same out.deu want-same.deu
rename|0|^2 items, 2 lines changed$||"$cli" set --rename url LINK cat.deu out.deu && ./same out.deu want-rename.deu
remove|0|^3 items, 3 lines changed$||"$cli" set --remove typ cat.deu out.deu && ./same out.deu want-remove.deu
remove every line of a repeated key|0|^1 item, 2 lines changed$||"$cli" set --remove ICON icons.deu out.deu && ./same out.deu want-icons.deu
remove a key no item has|0|^0 items, 0 lines changed$||"$cli" set --remove POPIS cat.deu out.deu && ./same out.deu want-same.deu
a value in UTF-8 is written in the code page|0|^3 items, 3 lines changed$||"$cli" set --key URL --value 'č=1' cat.deu out.deu && ./same out.deu want-set-czech.deu
from standard input to standard output|0|^3 items, 3 lines changed$|want-remove.deu|"$cli" set --remove TYP - - <cat.deu
to standard output|0|^3 items, 3 lines changed$|want-set.deu|"$cli" set --key URL --value z cat.deu -
non-UTF-8 names|0|^2 items, 2 lines changed$||"$cli" set --rename URL LINK $'caf\xe9.deu' $'out\xe9.deu' && ./same $'out\xe9.deu' want-rename.deu
a file named like an option after --|0|^2 items, 2 lines changed$||cp cat.deu ./-x.deu && "$cli" set --rename URL LINK -- -x.deu out.deu && ./same out.deu want-rename.deu
--help|0||~|"$cli" set --help

a missing file|2|^vandrel-cli: none.deu: File not found$||"$cli" set --remove URL none.deu out.deu; ./untouched $?
a missing folder for OUT|2|^vandrel-cli: no/out.deu: ||"$cli" set --remove URL cat.deu no/out.deu
a partly read file|3|^vandrel-cli: part.deu: read only up to line 4, 19 bytes not read; out.deu not written|| "$cli" set --remove URL part.deu out.deu; ./untouched $?
a partly read file with --partial|3|^1 item, 1 line changed$||"$cli" set --partial --remove URL part.deu out.deu
the reader reports something|1|^1 item, 1 line changed$||"$cli" set --remove URL noname.deu out.deu
a backup of an interrupted save of IN|2|^vandrel-cli: backed.deu: .*vandrel-backup||"$cli" set --remove URL backed.deu out.deu; ./untouched $?
a backup of an interrupted save of OUT|2|^vandrel-cli: backed.deu: .*vandrel-backup||"$cli" set --remove URL cat.deu backed.deu; s=$?; ./same backed.deu cat.deu && exit $s
--ignore-backup|0|^3 items, 3 lines changed$||"$cli" set --ignore-backup --remove TYP backed.deu out.deu && ./same out.deu want-remove.deu
--ignore-backup before the command|0|^3 items, 3 lines changed$||"$cli" --ignore-backup set --remove TYP backed.deu out.deu && ./same out.deu want-remove.deu
standard output closed|2|^vandrel-cli: /dev/stdout: standard output is closed||"$cli" set --remove TYP cat.deu /dev/stdout >&-

no operation|2|^vandrel-cli: usage: vandrel-cli set ||"$cli" set cat.deu out.deu; ./untouched $?
two operations|2|^vandrel-cli: usage: vandrel-cli set ||"$cli" set --remove URL --rename A B cat.deu out.deu; ./untouched $?
--key without --value|2|^vandrel-cli: usage: vandrel-cli set ||"$cli" set --key URL cat.deu out.deu; ./untouched $?
--value without --key|2|^vandrel-cli: usage: vandrel-cli set ||"$cli" set --value x --remove URL cat.deu out.deu; ./untouched $?
--rename with one key|2|^vandrel-cli: usage: vandrel-cli set ||"$cli" set --rename URL cat.deu; ./untouched $?
an option given twice|2|^vandrel-cli: usage: vandrel-cli set ||"$cli" set --key A --value 1 --value 2 cat.deu out.deu; ./untouched $?
three files|2|^vandrel-cli: usage: vandrel-cli set ||"$cli" set --remove URL cat.deu out.deu x.deu; ./untouched $?
an option without its value|2|^vandrel-cli: usage: vandrel-cli set ||"$cli" set cat.deu out.deu --remove
an unknown option|2|^vandrel-cli: unknown option "--partal"; see vandrel-cli set --help$||"$cli" set --partal --remove URL cat.deu out.deu; ./untouched $?
--in without --match|2|^vandrel-cli: --in goes with --match||"$cli" set --in names --remove URL cat.deu out.deu; ./untouched $?
--in of another kind|2|^vandrel-cli: --in takes names, keys, values or all, not "types"$||"$cli" set --match x --in types --remove URL cat.deu out.deu; ./untouched $?
not a regular expression|2|^vandrel-cli: --match: "\(x" is not a regular expression: ||"$cli" set --match '(x' --remove URL cat.deu out.deu; ./untouched $?
an empty --match|2|^vandrel-cli: --match: "" is empty$||"$cli" set --match '' --remove URL cat.deu out.deu; ./untouched $?
a key that would not read back|2|^vandrel-cli: the key "A:B" holds ":"; it would not read back$||"$cli" set --key A:B --value 1 cat.deu out.deu; ./untouched $?
a value that would not read back|2|^vandrel-cli: the value of "A" holds a line break; it would not read back$||"$cli" set --key A --value $'1\n2' cat.deu out.deu; ./untouched $?
a value with a blank before it|2|^vandrel-cli: the value of "NAZEV" begins with a blank; it would not read back$||"$cli" set --key NAZEV --value ' Hidden' cat.deu out.deu; ./untouched $?
a new key with a blank after it|2|^vandrel-cli: the new key "LINK\\x09" ends with a blank; it would not read back$||"$cli" set --rename URL $'LINK\t' cat.deu out.deu; ./untouched $?
a value with a Ctrl-Z|2|^vandrel-cli: the value of "URL" holds a Ctrl-Z; it would not read back$||"$cli" set --key URL --value $'a\x1ab' cat.deu out.deu; ./untouched $?
a character the code page lacks|2|^vandrel-cli: --value: "✓" holds "✓", which windows-1250 cannot hold$||"$cli" set --key A --value ✓ cat.deu out.deu; ./untouched $?
a key that is not UTF-8|2|^vandrel-cli: --remove: ".*" is not UTF-8 text$||"$cli" set --remove $'\xe9' cat.deu out.deu; ./untouched $?
ROWS

finish
