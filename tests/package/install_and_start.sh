#!/usr/bin/env bash
# Installs the release artefacts as a player would and starts what they hold:
# each Debian package through apt-get, its game started from its desktop
# entry under Xvfb, the package removed again; then the executable taken out
# of the Windows zip, under Wine. A package for another architecture than the
# machine's (arm64, which multiarch lets apt install here with its arm64
# dependencies) has its game run under that architecture's emulator.
#
# Usage: install_and_start.sh DEB... ZIP   (as root, or as a user who may sudo)
#
# The package is removed on every way out, a failed check included. One run
# at a time holds the package, so that parallel runs on one machine do not
# remove it from under each other.
set -euo pipefail
debs=()
for deb in "${@:1:$#-1}"; do debs+=("$(realpath "$deb")"); done
zip=$(realpath "${@: -1}")
tests=$(cd "$(dirname "$0")/.." && pwd)

PACKAGE=sprite-demo
INSTALLED_GAME=/usr/games/sprite-demo
DESKTOP_ENTRY=/usr/share/applications/sprite-demo.desktop
LOCK=/tmp/sprite-demo-package-test.lock
LOCK_WAIT_SECONDS=1800
MINGW_OBJDUMP=i686-w64-mingw32-objdump
# The emulator of each foreign architecture a package may be for.
declare -A RUNNERS=([arm64]="$(cd "$tests/.." && pwd)/cmake/run-under-qemu.sh")

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
apt_get() { as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@"; }
# Whether dpkg holds the package in any state, half-installed ones included.
package_known() {
  case $(dpkg-query -W -f='${Status}' "$PACKAGE" 2>/dev/null || true) in
    "" | *" not-installed") return 1 ;;
    *) return 0 ;;
  esac
}

work=$(mktemp -d)
cleanup() {
  # Every step is tried, even when the reader of the output has gone away.
  set +e
  trap '' PIPE
  if package_known; then
    echo "removing $PACKAGE"
    as_root dpkg --purge "$PACKAGE" >/dev/null || true
  fi
  python3 "$tests/support/wine_env.py" end "$work/wine-prefix" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM PIPE

fail() {
  echo "FAIL: $*"
  exit 1
}

# Installs DEB, checks where the libraries its game loads come from, plays
# the game started as its desktop entry says, and purges the package.
debian_package_plays() {
  local deb=$1 architecture runner=() depends multiarch library owners owner found
  echo "== The Debian package: $(basename "$deb")"
  architecture=$(dpkg-deb --field "$deb" Architecture)
  if [ "$architecture" != "$(dpkg --print-architecture)" ]; then
    [ -n "${RUNNERS[$architecture]:-}" ] || fail "no emulator to run a game for $architecture"
    runner=(--runner "${RUNNERS[$architecture]}")
  fi
  # A run killed before its clean-up leaves the package behind: start without
  # it, so that what is tested is what was just built.
  if package_known; then
    echo "$PACKAGE is installed already; removing it first"
    as_root dpkg --purge "$PACKAGE" >/dev/null
  fi

  apt_get install "$deb" >/dev/null
  [ -x "$INSTALLED_GAME" ] || fail "no $INSTALLED_GAME after installing"
  echo "installed: $(dpkg-query -W -f='${Package} ${Version} ${Architecture}' "$PACKAGE")"

  # Each library the installed game loads belongs to a package that the
  # package depends on, in the package's architecture: a machine that never
  # built the game gets them with it.
  depends=$(dpkg-query -W -f='${Depends}' "$PACKAGE")
  multiarch=$(dpkg-architecture --host-arch "$architecture" --query DEB_HOST_MULTIARCH 2>/dev/null)
  for library in $(objdump -p "$INSTALLED_GAME" | awk '$1 == "NEEDED" { print $2 }'); do
    owners=$(dpkg-query -S "*/$multiarch/$library" 2>/dev/null | sed 's/: .*//; s/, /\n/g; s/:[a-z0-9]*$//mg' | sort -u)
    [ -n "$owners" ] || fail "no $architecture package holds $library"
    found=
    for owner in $owners; do
      case ", $depends," in *", $owner "* | *", $owner,"*) found=$owner ;; esac
    done
    [ -n "$found" ] || fail "$library comes from $owners, which the package does not depend on ($depends)"
  done
  echo "depends: $depends"

  python3 "$tests/package/installed_game_test.py" "${runner[@]}" "$DESKTOP_ENTRY" "$INSTALLED_GAME"

  apt_get purge "$PACKAGE" >/dev/null
  ! package_known || fail "$PACKAGE still installed after apt-get purge"
  [ ! -e "$INSTALLED_GAME" ] && [ ! -e "$DESKTOP_ENTRY" ] || fail "files left behind by apt-get purge"
  echo "removed: nothing of $PACKAGE left"
}

exec 9>>"$LOCK"
flock -w "$LOCK_WAIT_SECONDS" 9 || fail "another run has held $LOCK for ${LOCK_WAIT_SECONDS}s"
for deb in "${debs[@]}"; do debian_package_plays "$deb"; done
flock -u 9

echo "== The Windows zip: $(basename "$zip")"
folder=$(basename "$zip" .zip)
unzip -q "$zip" -d "$work/zip"
listing=$(cd "$work/zip" && find . -mindepth 1 | sort)
expected="./$folder
./$folder/README.txt
./$folder/sprite-demo.exe"
[ "$listing" = "$expected" ] || fail "the zip holds
$listing
instead of
$expected"
exe=$work/zip/$folder/sprite-demo.exe
readme=$work/zip/$folder/README.txt

# Nothing to install beside it: only DLLs every Windows from Vista on has
# (the game runs below with Wine's D3DX switched off).
sh "$tests/windows/check_dll_imports.sh" "$MINGW_OBJDUMP" "$exe"
! grep -qi 'd3dx' "$readme" || fail "README.txt still sends players after a D3DX runtime"
# What a player on Windows meets first: the unsigned program's warning, the
# hidden ".mp3", and the box a failed start shows.
# Its lines joined, so that a rewrap does not hide a phrase.
for told in "Run anyway" "bgm.mp3.mp3" "message box"; do
  tr -s '\r\n' '  ' <"$readme" | grep -q "$told" || fail "README.txt says nothing of \"$told\""
done

python3 "$tests/support/wine_env.py" prepare "$work/wine-prefix"
sh "$tests/support/make_tone_mp3.sh" "$work/tone.mp3" 44100 1 100 1 tagged
python3 "$tests/windows/game_under_wine.py" "$exe" "$work/wine-prefix" play null "$work/tone.mp3"
echo "release artefacts: all installed and started"
