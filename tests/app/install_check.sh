#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop needs: the program with its
# language file beside it, the companion, a valid desktop entry, the icon and valid metainfo.
#   install_check.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
for f in bin/vandrel bin/vandrel.lng bin/vandrel-cli \
         share/applications/org.vandrel.Dorvath.desktop \
         share/metainfo/org.vandrel.Dorvath.metainfo.xml \
         share/icons/hicolor/48x48/apps/org.vandrel.Dorvath.png \
         share/icons/hicolor/scalable/apps/org.vandrel.Dorvath.svg; do
  [ -e "$prefix/$f" ] || { echo "FAIL: $f was not installed"; fail=1; }
done
grep -qx 'Name=Dorvath' "$prefix/share/applications/org.vandrel.Dorvath.desktop" ||
  { echo "FAIL: the desktop entry is not named Dorvath"; fail=1; }

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/org.vandrel.Dorvath.desktop" || fail=1
else
  echo "desktop-file-validate is missing: not checked"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/org.vandrel.Dorvath.metainfo.xml" || fail=1
else
  echo "appstreamcli is missing: not checked"
fi

# The installed companion finds the installed language file beside it.
"$prefix/bin/vandrel-cli" types | grep -qx 'Server' || { echo "FAIL: installed types list"; fail=1; }
exit $fail
