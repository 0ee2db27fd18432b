#!/bin/sh
# screenshot.sh URL OUT.png WIDTH HEIGHT: the page as headless Chromium
# draws it, WIDTH x HEIGHT CSS pixels at one device pixel each. A fresh
# profile every time; nothing is fetched (the pages load nothing).
set -eu
browser=${TAZVIK_CHROMIUM:-/usr/bin/chromium-headless-shell}
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
rm -f "$2"
# The browser's chatter (no D-Bus, no GPU here) is shown only on failure.
if ! "$browser" --no-sandbox --disable-gpu --disable-background-networking --disable-component-update \
  --disable-sync --no-first-run --user-data-dir="$profile" --hide-scrollbars --force-device-scale-factor=1 \
  --window-size="$3,$4" --screenshot="$2" "$1" >"$profile/log" 2>&1 || ! test -s "$2"; then
  cat "$profile/log" >&2
  exit 1
fi
