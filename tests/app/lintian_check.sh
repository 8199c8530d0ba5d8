#!/usr/bin/env bash
# Builds the Debian package into a scratch folder and runs lintian on it; any error fails.
# Warnings are printed and kept (README, "Desktop"). Exits 77 (skipped) without lintian.
#   lintian_check.sh BUILD_DIR
set -euo pipefail
build=$1
for tool in lintian cpack dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: not checked"; exit 77; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log") || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)
lintian --fail-on error --tag-display-limit 0 "$deb"
