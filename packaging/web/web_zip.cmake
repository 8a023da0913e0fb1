# The web zip, sprite-demo-VERSION-web: the page's folder as any static
# server serves it (index.html, its loader, the module), the players' text,
# the licences of what the module contains, and what libmpg123's licence
# asks for: its source as Debian distributes it, and the game's objects with
# a script that links them with another build of the library.
set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME web)
set(web_page ${CMAKE_BINARY_DIR}/page)
set(web_staging ${PACKAGING_BINARY_DIR}/web)

file(READ ${SPRITE_DEMO_MPG123_SOURCE}/../mpg123.version MPG123_VERSION)
string(STRIP "${MPG123_VERSION}" MPG123_VERSION)
set(EMSCRIPTEN_VERSION ${CMAKE_CXX_COMPILER_VERSION})
# The link options of the game's module, for relink.sh: the web host's and
# the page's (platform/host_web/CMakeLists.txt), as the build gives them,
# but the JavaScript libraries, which the script names where it has them.
get_target_property(web_host_options platform_web_host_part INTERFACE_LINK_OPTIONS)
get_target_property(web_page_options sprite-demo LINK_OPTIONS)
set(WEB_LINK_OPTIONS "")
foreach(option IN LISTS web_host_options web_page_options)
  if(NOT option MATCHES "--js-library")
    string(REGEX REPLACE "^SHELL:" "" option "${option}")
    string(APPEND WEB_LINK_OPTIONS " ${option}")
  endif()
endforeach()
string(STRIP "${WEB_LINK_OPTIONS}" WEB_LINK_OPTIONS)
configure_file(${PACKAGING_SOURCE_DIR}/web/README.txt.in ${web_staging}/README.txt @ONLY)
configure_file(${PACKAGING_SOURCE_DIR}/web/LICENSES-README.txt.in ${web_staging}/licenses/README.txt @ONLY)
configure_file(${PACKAGING_SOURCE_DIR}/web/relink.sh.in ${web_staging}/relink/relink.sh @ONLY)

install(FILES ${web_page}/index.html ${web_page}/sprite-demo-page.js ${web_page}/sprite-demo.js
  ${web_page}/sprite-demo.wasm ${web_staging}/README.txt DESTINATION .)
install(FILES ${web_staging}/licenses/README.txt DESTINATION licenses)
install(FILES ${PACKAGING_SOURCE_DIR}/linux/copyright DESTINATION licenses RENAME copyright.txt)
install(FILES ${SPRITE_DEMO_MPG123_SOURCE}/COPYING DESTINATION licenses RENAME libmpg123-COPYING.txt)
install(FILES /usr/share/doc/emscripten/copyright DESTINATION licenses RENAME emscripten-copyright.txt)
install(DIRECTORY ${SPRITE_DEMO_MPG123_SOURCE}/../mpg123-source/ DESTINATION source)
# The game's objects: the archives of the link line, the object libraries'
# objects, and the page's JavaScript libraries.
install(FILES ${web_staging}/relink/relink.sh DESTINATION relink
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(FILES $<TARGET_FILE:sprite_game> $<TARGET_FILE:audio_kit> $<TARGET_FILE:platform_core>
  $<TARGET_FILE:dib_decoder> DESTINATION relink)
install(FILES $<TARGET_OBJECTS:platform_entry> $<TARGET_OBJECTS:game_resources> $<TARGET_OBJECTS:platform_web_host_part>
  $<TARGET_OBJECTS:platform_present_unobserved> $<TARGET_OBJECTS:sprite-demo> DESTINATION relink/objects)
install(FILES ${PROJECT_SOURCE_DIR}/platform/host_web/web_host.js ${PROJECT_SOURCE_DIR}/platform/host_web/web_gamepad.js
  ${PROJECT_SOURCE_DIR}/kit/src/output_web.js ${PROJECT_SOURCE_DIR}/kit/src/kit_worker_page.js DESTINATION relink)
