#!/usr/bin/env bash
# package/build.sh [DIR]: the source and binary packages, as Debian builds
# them (dpkg-buildpackage from debian/), without the tests, which `make
# test` runs from the tree. The source is a copy of the files git knows
# (tracked, or new and not ignored) in DIR/tazvik-VERSION, so no build
# directory, run/ or package ends up in the source package, and
# dpkg-buildpackage's outputs land in DIR beside the copy instead of in
# the directory above the tree. The .deb is copied to the top of the tree.
# The web page's player (vendor/asciinema-player) stays out: its bundle
# holds a compiled WebAssembly module whose source its npm package does
# not carry, which a Debian source package must; `make install` installs
# it, and the league's page plays its game only where it lies beside it.
set -eu
cd "$(dirname "$0")/.."
out=${1:-build-package}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
src=$out/tazvik-$version

rm -rf "$out"
mkdir -p "$src"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && [ "${f#vendor/asciinema-player/}" = "$f" ] && printf '%s\0' "$f"; done |
  tar --null -T - -cf - | tar -xf - -C "$src"
(cd "$src" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc)
rm -f tazvik_*.deb
cp "$out"/tazvik_"$version"_*.deb .
ls "$out"/tazvik_"$version"*
