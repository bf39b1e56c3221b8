# The same sources make the same programs in any build directory. The
# compiler writes its working directory (a folder of the build tree) and
# the paths of generated sources into the debug information, and the
# linker's build ID is a hash over all of it, so even a stripped program
# would differ from one build tree to the next. The build tree's path is
# written as "." instead; the sources' own paths stay as they are, so a
# debugger still finds them. The link repeats the option for the code that
# link-time optimisation compiles there.
add_compile_options(-ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
add_link_options(-ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
