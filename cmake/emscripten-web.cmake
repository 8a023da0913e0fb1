# The web build's toolchain: Debian's emscripten, through its own CMake
# platform file. Its JavaScript tools run on the machine's node, which finds
# Debian's node modules (acorn and the rest) only when told where they are,
# as a node newer than Debian's does not look there.
set(SPRITE_DEMO_NODE_PATH /usr/share/nodejs CACHE PATH "Where emscripten's tools find their node modules")
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
foreach(language C CXX)
  set(CMAKE_${language}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${SPRITE_DEMO_NODE_PATH})
  set(CMAKE_${language}_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${SPRITE_DEMO_NODE_PATH})
endforeach()
