#!/usr/bin/env bash
# Builds both release artefacts from fresh build directories, with CMake's
# install rules and CPack: out/sprite-demo_VERSION_amd64.deb (checked with
# lintian) and out/sprite-demo-VERSION-win32.zip. Needs what
# scripts/install-deps.sh installs.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cd "$repo"
out=out
linux_build=build-package
windows_build=build-package-win

# The same commit gives the same dates inside the artefacts.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
  export SOURCE_DATE_EPOCH
fi

# The compiler and linker flags Debian builds its own packages with,
# hardening included.
debian_flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }

rm -rf "$linux_build" "$windows_build"
mkdir -p "$out"
rm -f "$out"/sprite-demo_*.deb "$out"/sprite-demo-*-win32.zip

echo "== Debian package"
cmake --preset linux-release -B "$linux_build" \
  -DCMAKE_C_FLAGS="$(debian_flags CPPFLAGS) $(debian_flags CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(debian_flags CPPFLAGS) $(debian_flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(debian_flags LDFLAGS)" >/dev/null
cmake --build "$linux_build"
(cd "$linux_build" && cpack -G DEB)
cp "$linux_build"/sprite-demo_*.deb "$out"/

echo "== Windows zip"
cmake --preset windows -B "$windows_build" >/dev/null
cmake --build "$windows_build" --target sprite-demo
(cd "$windows_build" && cpack -G ZIP)
cp "$windows_build"/sprite-demo-*-win32.zip "$out"/

echo "== lintian"
lintian --fail-on error,warning --display-info "$out"/sprite-demo_*.deb

echo "== Release artefacts"
ls -l "$out"/sprite-demo_*.deb "$out"/sprite-demo-*-win32.zip
