#!/bin/sh
# Fetches the web page's player into vendor/asciinema-player/ from the npm
# registry, at the one version the pages are tested with. Run by hand when
# the version changes; the files are kept in the tree, so building and
# packaging need no network.
set -eu
version=3.19.0
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "asciinema-player@$version" >/dev/null && tar xzf "asciinema-player-$version.tgz")
for f in dist/bundle/asciinema-player.js dist/bundle/asciinema-player.css LICENSE; do
  cp "$work/package/$f" "$here/vendor/asciinema-player/"
done
echo "vendor/asciinema-player: asciinema-player $version"
