#!/usr/bin/env bash
# Installs what building and testing need on Debian, when we are root;
# otherwise prints the exact command to run. Quiet when all is there.
#   scripts/deps.sh           everything `make test` needs
#   scripts/deps.sh package   only what `make package` needs
set -u
only_package=0
[ "${1:-}" = package ] && only_package=1
here=$(cd "$(dirname "$0")/.." && pwd)
need_pkgs=()
have() { command -v "$1" >/dev/null 2>&1; }
pkg_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# The source and binary packages: dpkg-buildpackage with debhelper and
# the build dependencies debian/control names, lintian, and
# hardening-check from devscripts; git lists the files of the source.
for p in build-essential debhelper dpkg-dev devscripts lintian man-db git cmake mandoc libtelnet-dev libsodium-dev libinih-dev; do
  pkg_installed "$p" || need_pkgs+=("$p")
done
if [ "$only_package" = 1 ]; then
  [ ${#need_pkgs[@]} -eq 0 ] && exit 0
  if [ "$(id -u)" = 0 ]; then
    echo "Installing: ${need_pkgs[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${need_pkgs[@]}" || exit 1
    exit 0
  fi
  echo "Missing what the package build needs. Run:"
  echo "  sudo apt-get install -y --no-install-recommends ${need_pkgs[*]}"
  exit 1
fi

have g++ || need_pkgs+=(g++)
have make || need_pkgs+=(make)
have clang++ || need_pkgs+=(clang)
# The content scripts, and the test that they read the game's own tables.
have python3 || need_pkgs+=(python3)
have node || need_pkgs+=(nodejs)
have npm || need_pkgs+=(npm)
have java || need_pkgs+=(default-jre-headless)
# The manual pages' lint and layout test.
have mandoc || need_pkgs+=(mandoc)
# The HTML tests and `make screenshots`: the browser, a monospace font
# with the code page 437 glyphs, and libpng to read the screenshots.
# inetutils-telnet: the client the telnet test drives.
# binkd: the mailer that carries the league's packets in the tests;
# adduser, passwd and util-linux (runuser): the league's Debian test makes
# the mailer's and the BBS's users as the guide does.
# ninja-build: `make test` builds with it, sooner than make.
for p in libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev strace libpng-dev chromium-headless-shell fonts-dejavu-core \
         inetutils-telnet binkd adduser passwd util-linux ninja-build; do
  pkg_installed "$p" || need_pkgs+=("$p")
done
# The sysop's recipes run as written: inetd with telnetd, and socat;
# ansilove reads the SAUCE record of the .ans bulletins; asciinema plays
# the casts of recorded games.
for p in inetutils-inetd inetutils-telnetd socat ansilove asciinema; do
  pkg_installed "$p" || need_pkgs+=("$p")
done
if [ "${TAZVIK_BENCH_DEPS:-0}" = 1 ]; then
  for p in libvterm-dev bsdgames nsnake linux-perf; do
    pkg_installed "$p" || need_pkgs+=("$p")
  done
fi

xterm_ok() {
  [ -n "${ANSI_SCREEN_XTERM:-}" ] && [ -d "$ANSI_SCREEN_XTERM" ] && return 0
  node -e "require.resolve('@xterm/headless')" >/dev/null 2>&1 && return 0
  [ -d "$(npm root -g 2>/dev/null)/@xterm/headless" ]
}

missing=0
if [ ${#need_pkgs[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "Installing: ${need_pkgs[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq "${need_pkgs[@]}" || exit 1
  else
    echo "Missing build dependencies. Run:"
    echo "  sudo apt-get install -y ${need_pkgs[*]}"
    missing=1
  fi
fi
if have npm && ! xterm_ok; then
  if [ "$(id -u)" = 0 ]; then
    echo "Installing the terminal emulator used by the screen tests: @xterm/headless@6.0.0"
    npm install -g --no-audit --no-fund @xterm/headless@6.0.0 >/dev/null || exit 1
  else
    echo "Missing the terminal emulator used by the screen tests. Run:"
    echo "  sudo npm install -g @xterm/headless@6.0.0"
    missing=1
  fi
fi
vnu_ok() { [ -f "$(npm root -g 2>/dev/null)/vnu-jar/build/dist/vnu.jar" ]; }
if have npm && ! vnu_ok; then
  if [ "$(id -u)" = 0 ]; then
    echo "Installing the HTML checker used by the page tests: vnu-jar@26.9.27"
    npm install -g --no-audit --no-fund vnu-jar@26.9.27 >/dev/null || exit 1
  else
    echo "Missing the HTML checker used by the page tests. Run:"
    echo "  sudo npm install -g vnu-jar@26.9.27"
    missing=1
  fi
fi
exit $missing
