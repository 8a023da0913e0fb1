#!/usr/bin/env bash
# Installs, from Debian's packages, what the project needs.
#   scripts/install-deps.sh          everything: build, tests, Windows cross-build, Wine,
#                                    arm64 cross-build and qemu
#   scripts/install-deps.sh --game   only what building and playing on Linux needs
set -euo pipefail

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
if [ "${1:-}" = "--game" ]; then
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${game_packages[@]}"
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
apt_get install -y -qq --no-install-recommends "${game_packages[@]}" "${test_packages[@]}"
apt_get install -y -qq "${wine_packages[@]}"
apt_get install -y -qq --no-install-recommends "${arm64_packages[@]}"
