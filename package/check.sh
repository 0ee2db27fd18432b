#!/usr/bin/env bash
# package/check.sh DEB: lintian passes the package (an error or a warning
# it did not explain in the override file fails), and the programs
# unpacked from it check the game files unpacked from it.
set -eu
deb=$1
[ -f "$deb" ] || { echo "no package: $deb" >&2; exit 1; }
case "$(basename "$deb")" in
  tazvik_*_"$(dpkg --print-architecture)".deb) ;;
  *) echo "$deb: not named tazvik_<version>_<arch>.deb" >&2; exit 1 ;;
esac

# The overridden tags are shown with their reasons; only an error or a
# warning left standing fails.
echo "lintian $deb"
report=$(lintian --fail-on none --display-info --show-overrides "$deb")
[ -z "$report" ] || printf '%s\n' "$report"
if grep -q '^[EW]: ' <<<"$report"; then
  echo "$deb: lintian found errors or warnings without a reason in package/lintian-overrides" >&2
  exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch"
for f in usr/games/tazvik usr/games/tazvik-check usr/share/doc/tazvik/copyright \
         usr/share/games/tazvik/Tazvik.1 usr/share/lintian/overrides/tazvik; do
  [ -e "$scratch/$f" ] || { echo "$deb: no /$f" >&2; exit 1; }
done
"$scratch/usr/games/tazvik-check" "$scratch/usr/share/games/tazvik"
