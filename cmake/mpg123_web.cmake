# libmpg123 for the web build, compiled with emscripten at build time from
# Debian's source package, which scripts/install-deps.sh fetches (checked
# against Debian's signed index) and unpacks into deps/mpg123. The same
# library and version as the Linux build's decoder, so kit/src/mp3_mpg123.cpp
# plays the same frames in the browser. Nothing is downloaded here.
#   the imported target mpg123_web: the static library and its headers
include_guard(GLOBAL)
include(ExternalProject)

set(SPRITE_DEMO_MPG123_SOURCE ${PROJECT_SOURCE_DIR}/deps/mpg123 CACHE PATH
  "libmpg123's source, unpacked from Debian's package by scripts/install-deps.sh --web")
if(NOT EXISTS ${SPRITE_DEMO_MPG123_SOURCE}/configure)
  message(FATAL_ERROR "No libmpg123 source in ${SPRITE_DEMO_MPG123_SOURCE}: run scripts/install-deps.sh --web")
endif()
find_program(EMCONFIGURE_PROGRAM emconfigure REQUIRED)
find_program(EMMAKE_PROGRAM emmake REQUIRED)

set(mpg123_build ${CMAKE_BINARY_DIR}/mpg123)
set(mpg123_library ${mpg123_build}/src/libmpg123/.libs/libmpg123.a)
# The generic decoder in floating point (the browser has no x86 assembler
# paths) with libmpg123 alone: no output modules, no network. Configuring is
# cross-compiling for a 32-bit target, which the i686 name tells autoconf.
ExternalProject_Add(mpg123_web_build
  SOURCE_DIR ${SPRITE_DEMO_MPG123_SOURCE}
  BINARY_DIR ${mpg123_build}
  CONFIGURE_COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${SPRITE_DEMO_NODE_PATH}
    ${EMCONFIGURE_PROGRAM} ${SPRITE_DEMO_MPG123_SOURCE}/configure --host=i686-pc-linux-gnu --with-cpu=generic_fpu
    --enable-static --disable-shared --disable-modules --with-default-audio=dummy --disable-network
    --disable-dependency-tracking --quiet "CFLAGS=-O2"
  BUILD_COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${SPRITE_DEMO_NODE_PATH}
    ${EMMAKE_PROGRAM} make src/libmpg123/libmpg123.la
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${mpg123_library}
  LOG_CONFIGURE ON LOG_BUILD ON LOG_OUTPUT_ON_FAILURE ON)

# mpg123.h is made by configure, fmt123.h is the source's.
file(MAKE_DIRECTORY ${mpg123_build}/src/libmpg123)
add_library(mpg123_web STATIC IMPORTED GLOBAL)
set_target_properties(mpg123_web PROPERTIES IMPORTED_LOCATION ${mpg123_library}
  INTERFACE_INCLUDE_DIRECTORIES "${mpg123_build}/src/libmpg123;${SPRITE_DEMO_MPG123_SOURCE}/src/libmpg123")
add_dependencies(mpg123_web mpg123_web_build)
