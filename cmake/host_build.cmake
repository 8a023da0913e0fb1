# The build machine's own build of the tree, made inside a cross build for
# the programs its tests run on the build machine: the asset generator (its
# output is compared with the committed assets) and the game itself (whose
# frames the cross-built game's are compared with). The tree is configured
# again without the toolchain file, tests and benchmarks off, and only those
# two targets are built, on every build of the cross build, so that they
# follow the sources.
#   host::asset_generator, host::sprite-demo   the programs, as imported targets
include_guard(GLOBAL)
include(ExternalProject)

set(HOST_BUILD_DIR ${CMAKE_BINARY_DIR}/host)
set(HOST_ASSET_GENERATOR ${HOST_BUILD_DIR}/tools/asset_generator/asset_generator)
set(HOST_GAME ${HOST_BUILD_DIR}/sprite-demo)
ExternalProject_Add(host_build
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${HOST_BUILD_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DSPRITE_DEMO_TESTS=OFF -DSPRITE_DEMO_BENCH=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target asset_generator sprite-demo
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${HOST_ASSET_GENERATOR} ${HOST_GAME}
  INSTALL_COMMAND "")

foreach(program asset_generator sprite-demo)
  add_executable(host::${program} IMPORTED GLOBAL)
  add_dependencies(host::${program} host_build)
endforeach()
set_target_properties(host::asset_generator PROPERTIES IMPORTED_LOCATION ${HOST_ASSET_GENERATOR})
set_target_properties(host::sprite-demo PROPERTIES IMPORTED_LOCATION ${HOST_GAME})
