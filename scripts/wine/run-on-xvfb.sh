#!/bin/sh
# Runs one Windows program under Wine on a private 640 x 480 Xvfb screen and
# exits with its exit code; the session's Wine processes and the X server end
# with it.
# Usage: run-on-xvfb.sh PREFIX_DIR PROGRAM [ARGUMENT...]
set -eu
WINE_TEST_PREFIX=$1
shift
scripts=$(cd "$(dirname "$0")" && pwd)
. "$scripts/wine-env.sh"
. "$scripts/xvfb-session.sh"
trap stop_session EXIT
start_xvfb
rc=0
wine "$@" || rc=$?
exit $rc
