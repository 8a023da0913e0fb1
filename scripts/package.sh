#!/usr/bin/env bash
# Builds the release artefacts from fresh build directories, with CMake's
# install rules and CPack: out/sprite-demo_VERSION_amd64.deb and
# out/sprite-demo_VERSION_arm64.deb (cross-built; both checked with lintian),
# out/sprite-demo-VERSION-win32.zip and out/sprite-demo-VERSION-web.zip (the
# page). Needs what scripts/install-deps.sh installs.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cd "$repo"
out=out
linux_build=build-package
arm64_build=build-package-arm64
windows_build=build-package-win
web_build=build-package-web

# The same commit gives the same dates inside the artefacts.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
  export SOURCE_DATE_EPOCH
fi

# The compiler and linker flags Debian builds its own packages with for an
# architecture, hardening included.
debian_flags() { DEB_HOST_ARCH=$1 DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$2"; }

# The Debian package for ARCHITECTURE, from PRESET built in BUILD_DIR.
debian_package() {
  local preset=$1 build=$2 architecture=$3
  cmake --preset "$preset" -B "$build" \
    -DCMAKE_C_FLAGS="$(debian_flags "$architecture" CPPFLAGS) $(debian_flags "$architecture" CFLAGS)" \
    -DCMAKE_CXX_FLAGS="$(debian_flags "$architecture" CPPFLAGS) $(debian_flags "$architecture" CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(debian_flags "$architecture" LDFLAGS)" >/dev/null
  cmake --build "$build"
  (cd "$build" && cpack -G DEB)
  cp "$build"/sprite-demo_*_"$architecture".deb "$out"/
}

rm -rf "$linux_build" "$arm64_build" "$windows_build" "$web_build"
mkdir -p "$out"
rm -f "$out"/sprite-demo_*.deb "$out"/sprite-demo-*-win32.zip "$out"/sprite-demo-*-web.zip

echo "== Debian package"
debian_package linux-release "$linux_build" amd64

echo "== Windows zip"
cmake --preset windows -B "$windows_build" >/dev/null
cmake --build "$windows_build" --target sprite-demo
(cd "$windows_build" && cpack -G ZIP)
cp "$windows_build"/sprite-demo-*-win32.zip "$out"/

echo "== Web zip"
cmake --preset web -B "$web_build" -DSPRITE_DEMO_TESTS=OFF >/dev/null
cmake --build "$web_build" --target sprite-demo
(cd "$web_build" && cpack -G ZIP)
cp "$web_build"/sprite-demo-*-web.zip "$out"/

echo "== Debian package for arm64 (cross-built)"
debian_package linux-arm64-release "$arm64_build" arm64

echo "== lintian"
# lintian leaves a file of its own in the temporary folder at every run: it
# gets a folder of its own, removed after it, whatever it found.
lintian_tmp=$(mktemp -d)
lintian_status=0
TMPDIR=$lintian_tmp lintian --fail-on error,warning --display-info "$out"/sprite-demo_*.deb || lintian_status=$?
rm -rf "$lintian_tmp"
[ "$lintian_status" -eq 0 ] || exit "$lintian_status"

echo "== Release artefacts"
ls -l "$out"/sprite-demo_*.deb "$out"/sprite-demo-*-win32.zip "$out"/sprite-demo-*-web.zip
