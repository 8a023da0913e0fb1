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
# A machine is a whole archive (cmake/link_variant.cmake). wasm-ld takes GNU
# ld's flags for it, but CMake names them only for the systems it knows.
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
