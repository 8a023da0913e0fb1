# The one way every link-time variant is made (the kit's variants, the
# platform's machines, the tests' machine): its parts are object libraries,
# each compiled once; a variant is a named archive of the parts it lists,
# which a program links by name. Libraries named among the parts that are not
# object libraries (platform_core, a system library) are linked after the
# variant's own objects.
#   link_variant(NAME part...)
#       the linker takes the objects the program calls for (the kit: its
#       decoding variant leaves the entry points and their output out)
#   link_variant(NAME WHOLE part...)
#       every object of the parts, wherever NAME stands on the link line: a
#       machine, whose host the stand-in (platform_core, linked after the
#       game) calls
include_guard(GLOBAL)

function(link_variant name)
  cmake_parse_arguments(PARSE_ARGV 1 VARIANT "WHOLE" "" "")
  if(VARIANT_WHOLE)
    add_library(${name}_archive STATIC)
    target_link_libraries(${name}_archive PUBLIC ${VARIANT_UNPARSED_ARGUMENTS})
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_archive>")
  else()
    add_library(${name} STATIC)
    target_link_libraries(${name} PUBLIC ${VARIANT_UNPARSED_ARGUMENTS})
  endif()
endfunction()
