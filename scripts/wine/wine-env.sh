# The environment every Wine run of the tests uses: sourced by the Wine
# scripts, and read by the screen harness (tests/support/screen.py), so it is
# stated here alone. Set WINE_TEST_PREFIX to the prefix directory first (a
# sourced file gets no arguments of its own in every shell).
export WINEPREFIX="$WINE_TEST_PREFIX"
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko installers and no desktop menu entries in a test prefix.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
