# mirax_generate(TARGET GENERATOR
#                OUTPUT file.cpp [FRAGMENT file.inc] [INPUTS source...]
#                [INTO library] COMMENT text)
# Runs GENERATOR INPUTS... OUTPUT [FRAGMENT] whenever the generator or an
# input changes, behind the custom target TARGET, and compiles the generated
# file into INTO (a library) when given. FRAGMENT is a header fragment the
# generator writes as well (constants a header includes), in the same
# folder; INTO's sources wait for it.
function(mirax_generate target generator)
  cmake_parse_arguments(GEN "" "OUTPUT;FRAGMENT;INTO;COMMENT" "INPUTS" ${ARGN})
  get_filename_component(_dir ${GEN_OUTPUT} DIRECTORY)
  add_custom_command(OUTPUT ${GEN_OUTPUT} ${GEN_FRAGMENT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
    COMMAND ${generator} ${GEN_INPUTS} ${GEN_OUTPUT} ${GEN_FRAGMENT}
    DEPENDS ${generator} ${GEN_INPUTS}
    COMMENT ${GEN_COMMENT})
  add_custom_target(${target} DEPENDS ${GEN_OUTPUT} ${GEN_FRAGMENT})
  if(GEN_INTO)
    target_sources(${GEN_INTO} PRIVATE ${GEN_OUTPUT})
    add_dependencies(${GEN_INTO} ${target})
  endif()
endfunction()
