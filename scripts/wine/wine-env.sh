# Sourced by the Wine scripts: the environment every Wine run of the tests
# uses. Usage: . wine-env.sh PREFIX_DIR
export WINEPREFIX="$1"
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko installers and no desktop menu entries in a test prefix.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
