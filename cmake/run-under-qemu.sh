#!/bin/sh
# Runs an arm64 program on the build machine under qemu's user-mode emulator:
# CTest's emulator for the arm64 cross build, and the end-to-end tests' runner.
#   run-under-qemu.sh PROGRAM [ARGUMENT...]
# Without the kernel's binfmt_misc (nothing registers it on a machine without
# systemd, such as CI's), an emulated program cannot exec an arm64 file, and
# a test's death test runs its own program again through its argv[0]. So the
# program is given this script's second name, run-again-under-qemu.sh, as its
# argv[0]: started so, the script runs the same program under qemu again.
set -eu
if [ "$(basename "$0")" != run-again-under-qemu.sh ]; then
  RUN_UNDER_QEMU_PROGRAM=$(realpath "$1")
  export RUN_UNDER_QEMU_PROGRAM
  shift
fi
exec qemu-aarch64-static -0 "$(dirname "$0")/run-again-under-qemu.sh" "$RUN_UNDER_QEMU_PROGRAM" "$@"
