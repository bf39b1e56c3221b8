// Nuked OPL3 driven through its first register bank only (see
// opl_bank_one.c): the same samples as OPL3_GenerateStream for a card whose
// writes (OPL3_WriteRegBuffered) never name a register above FFh, at half
// the work. For C++ callers; the function has C linkage.
#pragma once

extern "C" {

#include "nukedopl.h"

// Renders `samples` stereo samples into `stereo` (left, right, ...).
void opl_bank_one_stream(opl3_chip *chip, Bit16s *stereo, Bit32u samples);

}
