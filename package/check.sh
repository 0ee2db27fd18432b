#!/usr/bin/env bash
# package/check.sh CHANGES: the packages dpkg-buildpackage made, as Debian
# would judge them. lintian --pedantic on the source and the binary
# package finds nothing but informational tags, and nothing is overridden;
# hardening-check passes every program; the source package holds no build
# output; the installed manual pages are headed as games pages of this
# version and every path under /usr/share/doc they name is in the package;
# each program answers --help and --version; and the programs unpacked
# from the package check the game files unpacked from it.
set -eu
changes=$1
[ -f "$changes" ] || { echo "no package: $changes" >&2; exit 1; }
out=$(dirname "$changes")
cd "$(dirname "$0")/.."
fail() { echo "$changes: $*" >&2; exit 1; }

version=$(sed -n 's/^project(tazvik VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
[ "$(dpkg-parsechangelog -l debian/changelog -S Version)" = "$version" ] ||
  fail "debian/changelog's version is not $version, the one in CMakeLists.txt"
arch=$(dpkg --print-architecture)
deb=$out/tazvik_${version}_$arch.deb
dsc=$out/tazvik_$version.dsc
for f in "$deb" "$dsc"; do [ -f "$f" ] || fail "no $f"; done

echo "lintian --pedantic $changes"
report=$(lintian --pedantic --display-info --show-overrides --fail-on none "$changes" 2>&1 |
  { grep -v '^running with root privileges' || true; })
[ -z "$report" ] || printf '%s\n' "$report"
if grep -q '^[EWPO]: ' <<<"$report"; then
  fail "lintian found more than informational tags"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Only the tree: no build directory, run/, package or object file.
tar -tf "$out/tazvik_$version.tar.xz" >"$scratch/source.list"
if grep -E '^[^/]+/(build[^/]*|obj-[^/]*|run|debian/(tmp|tazvik|\.debhelper))/|\.(deb|o)$|/debian/files$' "$scratch/source.list"; then
  fail "the source package holds build output"
fi
grep -qx "tazvik-$version/debian/control" "$scratch/source.list" || fail "the source package has no debian/control"

dpkg-deb -x "$deb" "$scratch/root"
root=$scratch/root
programs=(tazvik tazvik-check tazvik-league)
for f in "${programs[@]/#/usr/games/}" usr/share/doc/tazvik/copyright usr/share/games/tazvik/Tazvik.1; do
  [ -e "$root/$f" ] || fail "no /$f"
done

# bookworm's C library start files carry no IBT/SHSTK note, so nothing
# linked there is marked for control-flow protection whatever it was
# compiled with; where a trivial program gets the mark, ours must too.
cfi=()
printf 'int main() { return 0; }\n' >"$scratch/cfi.cpp"
if g++ -fcf-protection "$scratch/cfi.cpp" -o "$scratch/cfi" 2>/dev/null &&
   ! readelf -n "$scratch/cfi" | grep -q 'x86 feature: IBT, SHSTK'; then
  echo "hardening-check: control-flow protection not checked (the C library's start files lack its mark)"
  cfi=(--nocfprotection)
fi
hardening-check --quiet "${cfi[@]}" "${programs[@]/#/$root/usr/games/}" || fail "hardening-check failed"

# The pages as man(1) shows them on Debian (groff).
for page in "$root"/usr/share/man/man6/*.6.gz; do
  name=$(basename "$page" .6.gz)
  text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  head -n1 <<<"$text" | grep -q '^[A-Z-]*(6)  *Games Manual  *[A-Z-]*(6)$' ||
    fail "$name(6) is not headed as a games manual: $(head -n1 <<<"$text")"
  tail -n1 <<<"$text" | grep -q "^Tazvik $version " || fail "$name(6)'s footer is not Tazvik $version: $(tail -n1 <<<"$text")"
  if grep -q BSD <<<"$text"; then fail "$name(6) says BSD"; fi
  while read -r path; do
    [ -e "$root$path" ] || fail "$name(6) names $path, which the package does not hold"
  done < <(grep -o '/usr/share/doc/[^ ,]*' <<<"$text" | sed 's/\.$//')
done

for program in "${programs[@]}"; do
  "$root/usr/games/$program" --help >"$scratch/help" 2>"$scratch/err" || fail "$program --help did not exit 0"
  grep -q "^usage: $program " "$scratch/help" || fail "$program --help printed no usage on standard output"
  [ ! -s "$scratch/err" ] || fail "$program --help wrote to standard error"
  [ "$("$root/usr/games/$program" --version)" = "$program $version" ] || fail "$program --version is not $version"
done

"$root/usr/games/tazvik-check" "$root/usr/share/games/tazvik"
