# Runs the asset generator into a fresh directory and compares every file it
# writes with the committed one in assets/generated/.
# Variables: GENERATOR, ASSETS_DIR, OUT_DIR.
file(REMOVE_RECURSE ${OUT_DIR})
file(MAKE_DIRECTORY ${OUT_DIR})
execute_process(COMMAND ${GENERATOR} ${ASSETS_DIR} ${OUT_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "asset_generator failed: ${result}")
endif()
set(failures "")
foreach(name back.bmp back2.bmp black.bmp talvek.bmp landing.wav app.manifest)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT_DIR}/${name} ${ASSETS_DIR}/generated/${name}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    list(APPEND failures ${name})
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "regenerated files differ from the committed ones: ${failures}")
endif()
