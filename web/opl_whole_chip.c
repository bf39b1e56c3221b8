// The whole of Nuked OPL3 behind opl_stream.h's function, both banks
// computed: the reference that the checks hold the page's sound module
// (opl_bank_one.c) against. Not part of the site.
#include "nukedopl.h"

void opl_stream(opl3_chip* chip, Bit16s* stereo, Bit32u samples);

void opl_stream(opl3_chip* chip, Bit16s* stereo, Bit32u samples) { OPL3_GenerateStream(chip, stereo, samples); }
