#!/bin/sh
# make screenshots: the README's pictures of the game, drawn by the game's
# own drawing onto its console model, written as HTML by tazvik-check and
# rendered by headless Chromium. The hall of fame is the bulletin of a
# made-up table.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
check="$here/build/tazvik-check"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here"/content/Tazvik.* "$work"/
printf '%s\r\n' 48210 Kestrel '' 41755 Marguerite '' 39020 "$(printf 'Bj\224rn')" '' 33480 SysOp '' 30115 "$(printf 'Z\202lie')" '' \
  27640 Otto '' 21905 Nadia '' 18330 'the caller on node 2' '' 12760 Pim '' 9985 Aiko '' >"$work/Tazvik.HiS"
"$check" --html "$work/preview.html" "$work" >/dev/null
"$check" --bulletins "$work" >/dev/null
mkdir -p "$here/docs"
# One screen: 80 columns of 10 pixels, 25 rows of 19 (console/html.h).
shot() { "$here/scripts/screenshot.sh" "file://$work/$1" "$here/docs/$2" 800 475 && echo "docs/$2"; }
shot 'preview.html#Tazvik.Ope' opening.png
shot 'preview.html#in-play' level.png
shot 'Tazvik-fame.html#fame' hall-of-fame.png
