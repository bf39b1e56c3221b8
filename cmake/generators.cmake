# mirax_generate(TARGET GENERATOR
#                OUTPUT file.cpp [INPUTS source...] [INTO library] COMMENT text)
# Runs GENERATOR INPUTS... OUTPUT whenever the generator or an input changes,
# behind the custom target TARGET, and compiles the generated file into
# INTO (a library) when given.
function(mirax_generate target generator)
  cmake_parse_arguments(GEN "" "OUTPUT;INTO;COMMENT" "INPUTS" ${ARGN})
  get_filename_component(_dir ${GEN_OUTPUT} DIRECTORY)
  add_custom_command(OUTPUT ${GEN_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
    COMMAND ${generator} ${GEN_INPUTS} ${GEN_OUTPUT}
    DEPENDS ${generator} ${GEN_INPUTS}
    COMMENT ${GEN_COMMENT})
  add_custom_target(${target} DEPENDS ${GEN_OUTPUT})
  if(GEN_INTO)
    target_sources(${GEN_INTO} PRIVATE ${GEN_OUTPUT})
    add_dependencies(${GEN_INTO} ${target})
  endif()
endfunction()
