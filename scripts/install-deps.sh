#!/usr/bin/env bash
# Installs, from Debian's packages, what the project needs.
#   scripts/install-deps.sh          everything: build, tests, Windows cross-build, Wine,
#                                    arm64 cross-build and qemu, web build and chromium
#   scripts/install-deps.sh --game   only what building and playing on Linux needs
#   scripts/install-deps.sh --web    only what building the web page needs
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"

game_packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libmpg123-dev libasound2-dev libx11-dev libxext-dev libwayland-dev wayland-protocols libxkbcommon-dev
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  xvfb xdotool imagemagick python3 openbox weston
  metacity icewm i3-wm xfwm4 twm x11-xserver-utils xserver-xorg-core xserver-xorg-video-dummy
  pulseaudio pulseaudio-utils
  pipewire pipewire-pulse wireplumber dbus-daemon
  lame sox mpg123
  libsdl2-tests
  g++-mingw-w64-i686 mingw-w64-i686-dev
  lintian unzip icoutils
)
wine_packages=(wine wine32:i386 libwine:i386 libgl1-mesa-dri:i386)
# The web build (emscripten, with the sound library's source fetched below)
# and its tests in Debian's chromium, driven by playwright-core from npm.
web_packages=(build-essential cmake ninja-build emscripten libmpg123-dev)
web_test_packages=(chromium lame sox)
# The arm64 cross-build: Debian's cross compiler, the arm64 builds of the
# libraries the game and its tests link (multiarch, beside the amd64 ones),
# and qemu to run what it builds.
arm64_packages=(
  crossbuild-essential-arm64 qemu-user-static
  libsdl2-dev:arm64 libmpg123-dev:arm64 libasound2-dev:arm64 libx11-dev:arm64 libxext-dev:arm64
  libwayland-dev:arm64 libxkbcommon-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libbenchmark-dev:arm64
)

sudo_if_needed() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

export DEBIAN_FRONTEND=noninteractive
# Another apt run (a second checkout's tests, an unattended upgrade) may hold
# the package lock: wait for it rather than fail.
apt_get() { sudo_if_needed apt-get -o DPkg::Lock::Timeout=600 "$@"; }

# libmpg123's source for the web build, from Debian's source package of the
# version the Linux build links, unpacked into deps/mpg123 (the tarballs kept
# in deps/mpg123-source for the page's licence). apt reads the source index
# through a list of its own, so the machine's apt sources are left as they
# are; apt checks the index against Debian's signed release file, and
# apt-helper checks each file against the index's hash as it downloads it.
# Only the files that build the source are fetched: the index also names the
# upstream tarball's signature, which Debian's mirror may not serve.
fetch_mpg123_source() {
  local version deps="$repo/deps" apt_dir
  version="$(dpkg-query -W -f='${source:Version}\n' libmpg123-dev | head -n 1)"
  if [ "$(cat "$deps/mpg123.version" 2>/dev/null)" = "$version" ] && [ -x "$deps/mpg123/configure" ]; then return; fi
  apt_dir="$deps/apt"
  rm -rf "$deps/mpg123" "$deps/mpg123-source" "$apt_dir"
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$deps/mpg123-source"
  local source_list
  for source_list in /etc/apt/sources.list.d/*.sources; do
    [ -e "$source_list" ] || continue
    sed 's/^Types: deb$/Types: deb-src/' "$source_list" >"$apt_dir/sources/$(basename "$source_list")"
  done
  if [ -e /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >"$apt_dir/sources/sources.list"
  fi
  local apt_options=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=$(id -un)")
  apt-get "${apt_options[@]}" -qq update
  local uri file size hash
  apt-get "${apt_options[@]}" -qq source --print-uris "mpg123=$version" | grep "^'" |
    while read -r uri file size hash; do
      case "$file" in *.asc) continue ;; esac
      /usr/lib/apt/apt-helper "${apt_options[@]}" -qq download-file "${uri//\'/}" "$deps/mpg123-source/$file" "$hash"
    done
  # The files are the signed index's already: dpkg-source need not look for
  # signatures (the upstream one is not fetched).
  dpkg-source --no-check -x "$deps/mpg123-source/mpg123_${version#*:}.dsc" "$deps/mpg123" >/dev/null
  # dpkg-source leaves the upstream tarball beside the tree it unpacks too.
  rm -rf "$apt_dir" "$deps"/mpg123_*
  echo "$version" >"$deps/mpg123.version"
}

# Installs playwright-core, as its lock file pins it, for the web tests.
install_web_test_modules() {
  if ! command -v npm >/dev/null; then apt_get install -y -qq --no-install-recommends npm; fi
  (cd "$repo/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
}

if [ "${1:-}" = "--game" ]; then
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${game_packages[@]}"
  exit 0
fi
if [ "${1:-}" = "--web" ]; then
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${web_packages[@]}"
  fetch_mpg123_source
  exit 0
fi

# Wine runs the 32-bit Windows executable, so it needs Debian's i386 packages;
# the arm64 cross-build links Debian's arm64 ones.
for architecture in i386 arm64; do
  if ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
    sudo_if_needed dpkg --add-architecture "$architecture"
  fi
done
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${game_packages[@]}" "${test_packages[@]}" "${web_packages[@]}" \
  "${web_test_packages[@]}"
apt_get install -y -qq "${wine_packages[@]}"
apt_get install -y -qq --no-install-recommends "${arm64_packages[@]}"
fetch_mpg123_source
install_web_test_modules
