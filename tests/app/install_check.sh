#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop needs: the program and the
# companion, the language file in the data folder (none in bin/), a valid desktop entry that
# opens files, the catalogue MIME type, the icon, valid metainfo, manual pages, the completion
# and the package's documents.
#   install_check.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
desktop=$prefix/share/applications/org.vandrel.Dorvath.desktop
mime=$prefix/share/mime/packages/org.vandrel.Dorvath.xml
for f in bin/vandrel bin/vandrel-cli share/vandrel/vandrel.lng \
         share/applications/org.vandrel.Dorvath.desktop \
         share/metainfo/org.vandrel.Dorvath.metainfo.xml \
         share/mime/packages/org.vandrel.Dorvath.xml \
         share/icons/hicolor/48x48/apps/org.vandrel.Dorvath.png \
         share/icons/hicolor/scalable/apps/org.vandrel.Dorvath.svg \
         share/man/man1/vandrel.1.gz share/man/man1/vandrel-cli.1.gz \
         share/bash-completion/completions/vandrel-cli \
         share/doc/vandrel/copyright share/doc/vandrel/changelog.gz; do
  [ -e "$prefix/$f" ] || { echo "FAIL: $f was not installed"; fail=1; }
done
# Only programs in bin/.
for f in "$prefix"/bin/*; do
  [ -x "$f" ] || { echo "FAIL: ${f#$prefix/} is not a program"; fail=1; }
done
grep -qx 'Name=Dorvath' "$desktop" || { echo "FAIL: the desktop entry is not named Dorvath"; fail=1; }
grep -qx 'Exec=vandrel %f' "$desktop" || { echo "FAIL: the desktop entry passes no file"; fail=1; }
grep -qx 'MimeType=application/x-vandrel-catalogue;' "$desktop" ||
  { echo "FAIL: the desktop entry's MIME types"; fail=1; }

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail=1
else
  echo "desktop-file-validate is missing: not checked"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/org.vandrel.Dorvath.metainfo.xml" || fail=1
else
  echo "appstreamcli is missing: not checked"
fi
if command -v xmllint >/dev/null; then
  xmllint --noout "$mime" || fail=1
else
  echo "xmllint is missing: the MIME type's XML not checked"
fi
# The MIME database built from the installed package knows *.deu.
if command -v update-mime-database >/dev/null; then
  update-mime-database "$prefix/share/mime" >"$prefix/mime.log" 2>&1 ||
    { cat "$prefix/mime.log"; fail=1; }
  grep -q ':application/x-vandrel-catalogue:\*\.deu' "$prefix/share/mime/globs2" ||
    { echo "FAIL: *.deu is not a catalogue in the MIME database"; fail=1; }
else
  echo "update-mime-database is missing: the MIME database not built"
fi
if command -v man >/dev/null; then
  for page in vandrel vandrel-cli; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' man --warnings -E UTF-8 -l -Tutf8 -Z \
               "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "FAIL: $page.1: $warnings"; fail=1; }
  done
fi
bash -n "$prefix/share/bash-completion/completions/vandrel-cli" || fail=1

# The installed programs find the installed language file in the data folder, and the editor
# answers --help without a display.
"$prefix/bin/vandrel-cli" types | grep -qx 'Server' || { echo "FAIL: installed types list"; fail=1; }
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/vandrel" --help |
  grep -q '\[FILE\]' || { echo "FAIL: vandrel --help"; fail=1; }
exit $fail
