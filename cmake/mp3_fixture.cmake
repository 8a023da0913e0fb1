# MP3 test files made at build time, the one way every test and benchmark
# makes them. The file's path is appended to the list named by the first
# argument, for the custom target that makes them all.
#   mp3_fixture(LIST OUTPUT out.mp3 RATE 44100 CHANNELS 2 SOUND synth 1 sine 440 [LAME option...])
#       sox makes the sound (a WAVE kept beside the MP3, named after it),
#       lame encodes it with the options given
#   mp3_fixture(LIST OUTPUT out.mp3 SCRIPT generator.sh argument... [BYPRODUCTS file...] [DEPENDS file...])
#       a generator of the tests' own, for sounds sox cannot describe; it is
#       given the arguments as they are
#   shaped_mp3_fixtures(LIST DIRECTORY SCRIPTS_DIRECTORY)
#       the files whose frames change shape that both builds' decoder tests
#       share (tests/kit/mp3_damaged_files.h), each NAME.mp3 with NAME.pcm
#       and NAME.parts, made by the scripts in SCRIPTS_DIRECTORY
include_guard(GLOBAL)
find_program(SOX_PROGRAM sox REQUIRED)
find_program(LAME_PROGRAM lame REQUIRED)

function(mp3_fixture list_var)
  cmake_parse_arguments(PARSE_ARGV 1 FIXTURE "" "OUTPUT;RATE;CHANNELS" "SOUND;LAME;SCRIPT;BYPRODUCTS;DEPENDS")
  get_filename_component(directory ${FIXTURE_OUTPUT} DIRECTORY)
  if(FIXTURE_SCRIPT)
    list(GET FIXTURE_SCRIPT 0 script)
    add_custom_command(OUTPUT ${FIXTURE_OUTPUT} ${FIXTURE_BYPRODUCTS}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
      COMMAND sh ${FIXTURE_SCRIPT}
      DEPENDS ${script} ${FIXTURE_DEPENDS}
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

function(shaped_mp3_fixtures list_var directory scripts)
  set(made ${${list_var}})
  # Parts encoded apart and joined: mono, stereo, mono (the script's own
  # choice), and stereo, mono, stereo, every tone another.
  foreach(joined "joined" "joined_stereo_mono_stereo stereo:0.5:660:990 mono:1:440 stereo:0.5:550:880")
    separate_arguments(joined UNIX_COMMAND "${joined}")
    list(POP_FRONT joined name)
    mp3_fixture(made OUTPUT ${directory}/${name}.mp3 BYPRODUCTS ${directory}/${name}.pcm ${directory}/${name}.parts
      SCRIPT ${scripts}/make_joined_mp3.sh ${directory}/${name}.mp3 ${directory}/${name}.pcm
        ${directory}/${name}.parts 44100 ${joined})
  endforeach()
  # One sound spliced from its mono and its stereo encoding, the reservoir
  # carried across every switch (the script's own runs).
  mp3_fixture(made OUTPUT ${directory}/switching.mp3 BYPRODUCTS ${directory}/switching.pcm ${directory}/switching.parts
    SCRIPT ${scripts}/make_switching_mp3.sh ${directory}/switching.mp3 ${directory}/switching.pcm
      ${directory}/switching.parts 44100
    DEPENDS ${scripts}/splice_switching_mp3.py)
  set(${list_var} ${made} PARENT_SCOPE)
endfunction()
