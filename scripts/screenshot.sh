#!/bin/sh
# screenshot.sh URL OUT.png WIDTH HEIGHT [MS]: the page as headless
# Chromium draws it, WIDTH x HEIGHT CSS pixels at one device pixel each;
# with MS, after its scripts ran for MS milliseconds of the browser's
# virtual time (a player plays that far at once). A fresh profile every
# time; the network is off (a network namespace of its own where one can
# be made, and no proxy or name that answers), so a page that needs
# anything from elsewhere shows it.
set -eu
browser=${TAZVIK_CHROMIUM:-/usr/bin/chromium-headless-shell}
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
rm -f "$2"
offline=
if unshare -n true 2>/dev/null; then offline="unshare -n"; fi
budget=
if [ $# -ge 5 ]; then budget="--virtual-time-budget=$5"; fi
# The browser's chatter (no D-Bus, no GPU here) is shown only on failure.
# shellcheck disable=SC2086
if ! $offline "$browser" --no-sandbox --disable-gpu --disable-background-networking --disable-component-update \
  --disable-sync --no-first-run --user-data-dir="$profile" --hide-scrollbars --force-device-scale-factor=1 \
  --proxy-server=127.0.0.1:9 --host-resolver-rules="MAP * ~NOTFOUND" $budget \
  --window-size="$3,$4" --screenshot="$2" "$1" >"$profile/log" 2>&1 || ! test -s "$2"; then
  cat "$profile/log" >&2
  exit 1
fi
