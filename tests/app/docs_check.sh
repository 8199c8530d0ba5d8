#!/usr/bin/env bash
# Holds the manual pages, the bash completion and the desktop entry to what the programs say:
# every command and option that `vandrel-cli --help` prints has an entry in vandrel-cli(1) and
# is offered by the completion; every exit status it prints is described in vandrel-cli(1);
# every option of `vandrel --help` has an entry in vandrel(1); the desktop entry claims the
# catalogue type only, which reaches plain text through the MIME type's sub-class.
#   docs_check.sh VANDREL_CLI VANDREL DATA_DIR
set -euo pipefail
cli=$1
gui=$2
data=$3
fail=0
problem() { echo "FAIL: $*"; fail=1; }

cli_help=$("$cli" --help)
gui_help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$gui" --help)

# The lines of one section of the help, from its heading to the next empty line.
help_section() { sed -n "/^$2:\$/,/^\$/p" <<<"$1" | sed '1d;/^$/d'; }
# Every option a text names: --long ones anywhere, short ones as "-x," in an option list.
options_of() {
  { grep -oE -- '(^|[^A-Za-z0-9-])--[a-z][a-z-]*' <<<"$1" | sed 's/^[^-]*//' || true
    grep -oE -- '^ +-[a-z],' <<<"$1" | tr -d ' ,' || true; } | sort -u
}

commands=$(help_section "$cli_help" Commands | grep -oE '^  [a-z][a-z-]*' | tr -d ' ')
statuses=$(help_section "$cli_help" 'Exit status' | grep -oE '^  [0-9]+ ' | tr -d ' ')
[ -n "$commands" ] || problem "no commands found in vandrel-cli --help"
[ -n "$statuses" ] || problem "no exit statuses found in vandrel-cli --help"

# A manual page as plain words: escapes, fonts and quotes taken away.
plain_man() { sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\(em/-/g' -e 's/"//g' "$1"; }
# The tags of a page's entries: the line after each .TP, without its macro.
man_tags() { plain_man "$1" | awk 'tag { sub(/^\.[A-Z]+ */, ""); print; tag = 0 } /^\.TP/ { tag = 1 }'; }
# Whether a word stands whole in a text (hyphens and "=" are part of a word only inside it).
has_word() { grep -qE -- "(^|[^A-Za-z0-9-])$2([^A-Za-z0-9-]|\$)" <<<"$1"; }

cli_man=$data/man/vandrel-cli.1
cli_tags=$(man_tags "$cli_man")
cli_synopsis=$(plain_man "$cli_man" | sed -n '/^\.SH SYNOPSIS/,/^\.SH/p')
for command in $commands; do
  grep -qE -- "^$command( |\$)" <<<"$cli_tags" ||
    problem "vandrel-cli.1 has no entry for the command $command"
  has_word "$cli_synopsis" "vandrel-cli $command" ||
    problem "vandrel-cli.1's synopsis lacks the command $command"
done
# An option's entry: a tag that starts with it ("-h, --help", "--partial"), or a command's tag
# that gives it a value ("export --format=csv FILE").
has_entry() { grep -qE -- "^((-[a-z] *, *)?$2( |=|\$)|[a-z-]+ $2=)" <<<"$1"; }
for option in $(options_of "$cli_help"); do
  has_entry "$cli_tags" "$option" || problem "vandrel-cli.1 has no entry for the option $option"
done
exit_section=$(plain_man "$cli_man" | sed -n '/^\.SH EXIT STATUS/,/^\.SH [^E]/p')
for status in $statuses; do
  awk -v s="$status" 'tag && $0 == s { found = 1 } { tag = /^\.TP/ } END { exit !found }' \
      <<<"$exit_section" || problem "vandrel-cli.1 does not describe the exit status $status"
done
for want in 0 1 2 3; do
  grep -qx "$want" <<<"$statuses" || problem "vandrel-cli --help does not name the exit status $want"
done

gui_tags=$(man_tags "$data/man/vandrel.1")
for option in $(options_of "$(help_section "$gui_help" Options)"); do
  has_entry "$gui_tags" "$option" || problem "vandrel.1 has no entry for the option $option"
done

# The completion, run for real with the few helpers of bash-completion it uses stood in for.
complete_words() { # complete_words WORD... : what the completion offers for the last word
  bash -c '
    _init_completion() { words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD
                         cur=${words[cword]}; prev=${words[cword-1]}; }
    _filedir() { :; }
    compopt() { :; }
    source "$1"; shift
    COMP_WORDS=(vandrel-cli "$@"); COMP_CWORD=$#
    _vandrel_cli
    printf "%s\n" "${COMPREPLY[@]}"' complete_words "$data/completion/vandrel-cli" "$@"
}
first_words=$(complete_words '')
for command in $commands; do
  grep -qx -- "$command" <<<"$first_words" || problem "the completion does not offer the command $command"
done
for option in $(options_of "$(help_section "$cli_help" Options)"); do
  offered=$(complete_words "$option")
  offered+=$'\n'$(for command in $commands; do complete_words "$command" "$option"; done)
  grep -qE -- "^$option(=|\$)" <<<"$offered" || problem "the completion never offers the option $option"
done
# An option on a command's line of the help is offered after that command.
for command in $commands; do
  line=$(help_section "$cli_help" Commands | grep -E "^  $command( |\$)")
  offered=$(complete_words "$command" --)
  for option in $(options_of "$line"); do
    grep -qE -- "^$option(=|\$)" <<<"$offered" ||
      problem "the completion does not offer $option after $command"
  done
done

# --ignore-backup may also come before the command: offered there, with the commands after it.
grep -qx -- --ignore-backup <<<"$(complete_words --)" ||
  problem "the completion does not offer --ignore-backup before the command"
offered=$(complete_words --ignore-backup '')
for command in $commands; do
  grep -qx -- "$command" <<<"$offered" ||
    problem "the completion does not offer the command $command after --ignore-backup"
done
grep -qx -- --partial <<<"$(complete_words --ignore-backup rewrite --)" ||
  problem "the completion does not offer rewrite's options after --ignore-backup rewrite"

# The desktop entry opens catalogue files; plain text only under "Open with", through the
# catalogue type's sub-class of text/plain.
mimetypes=$(sed -n 's/^MimeType=//p' "$data/org.vandrel.Dorvath.desktop")
has_word "$mimetypes" 'application/x-vandrel-catalogue' ||
  problem "the desktop entry does not open catalogue files"
if grep -q 'text/plain' <<<"$mimetypes"; then
  problem "the desktop entry claims text/plain: MimeType=$mimetypes"
fi
mime=$(tr -d '\n' <"$data/org.vandrel.Dorvath.mime.xml")
grep -qE '<mime-type type="application/x-vandrel-catalogue">([^<]|<[^/]|</[^m])*<sub-class-of type="text/plain"/>' <<<"$mime" ||
  problem "the catalogue MIME type is not a sub-class of text/plain"
exit $fail
