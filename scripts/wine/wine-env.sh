# Sourced by the Wine scripts: the environment every Wine run of the tests
# uses. Set WINE_TEST_PREFIX to the prefix directory first (a sourced file
# gets no arguments of its own in every shell).
export WINEPREFIX="$WINE_TEST_PREFIX"
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko installers and no desktop menu entries in a test prefix.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
