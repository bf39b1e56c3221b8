# How the intro and the DOS layer are compiled as freestanding 16-bit
# real-mode code: for mirax.exe (dos/) and for the portability check that
# every build makes. No host, sanitizer or link-time options may reach it.
set(MIRAX_REAL_MODE_FLAGS
  -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -nostdlib -fno-pic -fno-pie
  -fcf-protection=none -fno-threadsafe-statics -Os
  -fno-use-cxa-atexit -fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables
  -mpreferred-stack-boundary=2 -fno-sanitize=all -Wall -Wextra)
