# The Linux programs are built hardened, as distributions build theirs:
# glibc's checked string, memory and I/O functions, and relocations made
# read-only and all bound at start. The checked functions need optimisation
# and would stand between AddressSanitizer and the accesses it watches, so
# debug and sanitizer builds go without them. The real-mode targets reset
# their compile options and are linked by ld directly, so none of this
# reaches the DOS programs or the portability check.
if(NOT MIRAX_SANITIZE)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
endif()
add_link_options(-Wl,-z,relro,-z,now)
