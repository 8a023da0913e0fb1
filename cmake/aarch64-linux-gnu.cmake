# Cross-build for Linux on arm64 with Debian's cross compiler
# (crossbuild-essential-arm64), against Debian's arm64 libraries installed
# beside the build machine's own (multiarch: /usr/lib/aarch64-linux-gnu).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLE}-g++)
# Libraries and CMake packages are looked for in the multiarch directories
# of this architecture; pkg-config's wrapper reads only the arm64 .pc files.
set(CMAKE_LIBRARY_ARCHITECTURE ${CROSS_TRIPLE})
set(PKG_CONFIG_EXECUTABLE ${CROSS_TRIPLE}-pkg-config CACHE FILEPATH "pkg-config for the arm64 libraries")

# CTest runs the arm64 programs under qemu's user-mode emulator, through
# run-under-qemu.sh (which lets a test program run itself again), not through
# the kernel's binfmt_misc, which nothing registers on a machine without
# systemd. qemu is given no -L: the program's loader is then the multiarch
# one of the libc6:arm64 it runs on; with -L /usr/aarch64-linux-gnu it would
# be the cross compiler's copy, of another build than that libc, and a child
# process would spin for ever after fork().
find_program(QEMU_AARCH64_PROGRAM NAMES qemu-aarch64-static)
if(QEMU_AARCH64_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-under-qemu.sh)
endif()
