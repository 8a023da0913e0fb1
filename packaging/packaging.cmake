# Release packages: the install rules for what a player gets, and CPack to
# make it: a Debian package from the Linux build, a zip from the Windows
# cross-build, a zip of the page from the web build (packaging/web).
# scripts/package.sh makes them all.
set(PACKAGING_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PACKAGING_BINARY_DIR ${CMAKE_BINARY_DIR}/packaging)

set(CPACK_PACKAGE_NAME sprite-demo)
set(CPACK_PACKAGE_VENDOR "sprite-demo developers")
# .example is reserved for addresses that reach no one: the project has no
# public address yet.
set(CPACK_PACKAGE_CONTACT "sprite-demo developers <maintainers@sprite-demo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small single-screen action-game demo")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${PACKAGING_SOURCE_DIR}/description.txt)
set(CPACK_STRIP_FILES ON)
# Directories the install step creates get these, whatever the umask of the
# machine that builds the package.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  # The zip: the executable and the players' text in one folder named after
  # the package (sprite-demo-VERSION-win32), nothing else.
  set(CPACK_GENERATOR ZIP)
  configure_file(${PACKAGING_SOURCE_DIR}/windows/README.txt.in ${PACKAGING_BINARY_DIR}/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS sprite-demo RUNTIME DESTINATION .)
  install(FILES ${PACKAGING_BINARY_DIR}/README.txt DESTINATION .)
elseif(EMSCRIPTEN)
  include(${PACKAGING_SOURCE_DIR}/web/web_zip.cmake)
else()
  # The Debian package, laid out where Debian puts a game and its files. The
  # desktop entry names the path the package installs the game to.
  set(CPACK_GENERATOR DEB)
  set(PACKAGE_PREFIX /usr)
  set(CPACK_PACKAGING_INSTALL_PREFIX ${PACKAGE_PREFIX})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The run-time dependencies come from the libraries the binary links.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # A cross-built package is for the architecture it is built for, which
  # CPack would take to be the build machine's.
  if(CMAKE_CROSSCOMPILING)
    execute_process(COMMAND dpkg-architecture --host-type ${CMAKE_LIBRARY_ARCHITECTURE} --query DEB_HOST_ARCH
      OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endif()

  set(GAME_DIR games)
  set(INSTALLED_GAME ${PACKAGE_PREFIX}/${GAME_DIR}/sprite-demo)
  set(DOC_DIR share/doc/sprite-demo)
  # The release date: SOURCE_DATE_EPOCH's when it is set (scripts/package.sh
  # sets the last commit's), else today's.
  string(TIMESTAMP CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${PACKAGING_SOURCE_DIR}/linux/sprite-demo.desktop.in ${PACKAGING_BINARY_DIR}/sprite-demo.desktop @ONLY)
  configure_file(${PACKAGING_SOURCE_DIR}/linux/changelog.in ${PACKAGING_BINARY_DIR}/changelog @ONLY)
  configure_file(${PACKAGING_SOURCE_DIR}/linux/sprite-demo.6.in ${PACKAGING_BINARY_DIR}/sprite-demo.6 @ONLY)

  # Debian compresses the manual page and the changelog, without a time
  # stamp in the header so that the package is the same for the same tree.
  set(compressed_files)
  foreach(name changelog sprite-demo.6)
    set(plain ${PACKAGING_BINARY_DIR}/${name})
    set(staged ${PACKAGING_BINARY_DIR}/compressed/${name})
    add_custom_command(OUTPUT ${staged}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${plain} ${staged}
      COMMAND gzip -9nf ${staged}
      DEPENDS ${plain}
      VERBATIM)
    list(APPEND compressed_files ${staged}.gz)
  endforeach()
  add_custom_target(package_documents ALL DEPENDS ${compressed_files})

  install(TARGETS sprite-demo RUNTIME DESTINATION ${GAME_DIR})
  install(FILES ${PACKAGING_BINARY_DIR}/sprite-demo.desktop DESTINATION share/applications)
  # The menu's icon: the standing player, cut from the sprite sheet with
  #   convert assets/generated/talvek.bmp -crop 64x64+64+0 +repage
  #     -transparent 'rgb(160,255,240)' -strip png32:packaging/linux/sprite-demo.png
  install(FILES ${PACKAGING_SOURCE_DIR}/linux/sprite-demo.png DESTINATION share/icons/hicolor/64x64/apps)
  install(FILES ${PACKAGING_BINARY_DIR}/compressed/sprite-demo.6.gz DESTINATION share/man/man6)
  install(FILES
      ${PROJECT_SOURCE_DIR}/README.md
      ${PACKAGING_SOURCE_DIR}/linux/copyright
      ${PACKAGING_BINARY_DIR}/compressed/changelog.gz
    DESTINATION ${DOC_DIR})
  # The pages and pictures the README links to, beside it as it links them.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${DOC_DIR}/docs FILES_MATCHING PATTERN "*.md"
    PATTERN "*.png")
endif()

include(CPack)
