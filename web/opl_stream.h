// The stream of Nuked OPL3 for a card whose writes (OPL3_WriteRegBuffered)
// never name a register above FFh, as an OPL2's: the same samples as
// OPL3_GenerateStream. Two builds define it: the page's sound module with
// opl_bank_one.c, which computes the first register bank only at half the
// work, and the checks' reference with opl_whole_chip.c, the whole chip.
// For C++ callers; the function has C linkage.
#pragma once

extern "C" {

#include "nukedopl.h"

// Renders `samples` stereo samples into `stereo` (left, right, ...).
void opl_stream(opl3_chip* chip, Bit16s* stereo, Bit32u samples);
}
