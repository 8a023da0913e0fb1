# The Windows executable's icon and version resources: the icon made at build
# time from the sprite sheet the Debian package's icon is cut from, the script
# filled in with the version of project(). Sets GAME_IDENTITY_SCRIPT.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(GAME_ICON ${CMAKE_BINARY_DIR}/packaging/windows/sprite-demo.ico)
add_custom_command(OUTPUT ${GAME_ICON}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_icon.py
    ${PROJECT_SOURCE_DIR}/assets/generated/talvek.bmp ${GAME_ICON}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_icon.py ${PROJECT_SOURCE_DIR}/assets/generated/talvek.bmp
  VERBATIM)
set(GAME_IDENTITY_SCRIPT ${CMAKE_BINARY_DIR}/packaging/windows/sprite-demo-identity.rc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/sprite-demo-identity.rc.in ${GAME_IDENTITY_SCRIPT} @ONLY)
set_source_files_properties(${GAME_IDENTITY_SCRIPT} PROPERTIES OBJECT_DEPENDS ${GAME_ICON})
