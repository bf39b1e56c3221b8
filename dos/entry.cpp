// The C++ side of the DOS program's start: the one machine and the one run
// of the intro. Both live in the program's static data because the 1024-byte
// stack cannot hold the intro's tables.
#include "intro/intro.h"

namespace {
mirax::Pc dos_pc;
// Constant-initialised: its load-time values, the palette among them, are
// in the program image, and no start-up code computes them.
constinit mirax::Intro dos_intro;
}  // namespace

extern "C" uint8_t dos_main() { return mirax::intro_main(dos_pc, dos_intro); }
