// Nuked OPL3 driven through its first register bank only (see
// opl_bank_one.c): the same samples as OPL3_GenerateStream for such a
// card, at half the work. The register argument is 8 bits wide, so no
// write can reach the second bank. For C++ callers; the functions have C
// linkage.
#pragma once

extern "C" {

#include "nukedopl.h"

// Queues the write of `value` to register `reg` of the first bank, as
// OPL3_WriteRegBuffered does.
void opl_bank_one_write(opl3_chip *chip, Bit8u reg, Bit8u value);
// Renders `samples` stereo samples into `stereo` (left, right, ...).
void opl_bank_one_stream(opl3_chip *chip, Bit16s *stereo, Bit32u samples);

}
