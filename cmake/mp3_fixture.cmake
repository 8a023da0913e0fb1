# MP3 test files made at build time, the one way every test and benchmark
# makes them. The file's path is appended to the list named by the first
# argument, for the custom target that makes them all.
#   mp3_fixture(LIST OUTPUT out.mp3 RATE 44100 CHANNELS 2 SOUND synth 1 sine 440 [LAME option...])
#       sox makes the sound (a WAVE kept beside the MP3, named after it),
#       lame encodes it with the options given
#   mp3_fixture(LIST OUTPUT out.mp3 SCRIPT generator.sh argument... [BYPRODUCTS file...])
#       a generator of the tests' own, for sounds sox cannot describe; it is
#       given the arguments as they are
include_guard(GLOBAL)
find_program(SOX_PROGRAM sox REQUIRED)
find_program(LAME_PROGRAM lame REQUIRED)

function(mp3_fixture list_var)
  cmake_parse_arguments(PARSE_ARGV 1 FIXTURE "" "OUTPUT;RATE;CHANNELS" "SOUND;LAME;SCRIPT;BYPRODUCTS")
  get_filename_component(directory ${FIXTURE_OUTPUT} DIRECTORY)
  if(FIXTURE_SCRIPT)
    list(GET FIXTURE_SCRIPT 0 script)
    add_custom_command(OUTPUT ${FIXTURE_OUTPUT} ${FIXTURE_BYPRODUCTS}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
      COMMAND sh ${FIXTURE_SCRIPT}
      DEPENDS ${script}
      VERBATIM)
  else()
    string(REGEX REPLACE "\\.mp3$" ".wav" wave ${FIXTURE_OUTPUT})
    add_custom_command(OUTPUT ${FIXTURE_OUTPUT} ${wave}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
      COMMAND ${SOX_PROGRAM} -n -r ${FIXTURE_RATE} -c ${FIXTURE_CHANNELS} -b 16 ${wave} ${FIXTURE_SOUND}
      COMMAND ${LAME_PROGRAM} --quiet ${FIXTURE_LAME} ${wave} ${FIXTURE_OUTPUT}
      VERBATIM)
  endif()
  set(${list_var} ${${list_var}} ${FIXTURE_OUTPUT} PARENT_SCOPE)
endfunction()
