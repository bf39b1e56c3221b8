// Nuked OPL3 for a card that is only ever written through its first
// register bank (addresses 00h..FFh), as an OPL2 is: the second bank's 18
// operators and 9 channels then stay in their reset state, where each
// operator's output is exactly 0 (no frequency, so no phase; envelope fully
// off), so leaving them out gives the very samples of the whole chip at half
// the work. Everything else is Nuked OPL3 1.7.4 as Debian's adplug ships
// it: its source is compiled here unchanged, and OPL3_Generate below keeps
// its order of steps (the order decides which operator outputs each mix
// sees).
//
// Derived from Nuked OPL3, Copyright (C) 2013-2016 Alexey Khokholov
// (Nuke.YKT); like it, under the GNU Lesser General Public License 2.1 or
// (at your option) any later version.

#include "nukedopl.c"

// Declared for C++ in opl_stream.h.
void opl_stream(opl3_chip* chip, Bit16s* stereo, Bit32u samples);

// OPL3_Generate without the second bank's operators and channels.
static void opl_bank_one_generate(opl3_chip* chip, Bit16s* buf) {
    Bit8u ii;
    Bit8u jj;
    Bit16s accm;

    buf[1] = OPL3_ClipSample(chip->mixbuff[1]);

    for (ii = 0; ii < 12; ii++) {
        OPL3_SlotCalcFB(&chip->slot[ii]);
        OPL3_PhaseGenerate(&chip->slot[ii]);
        OPL3_EnvelopeCalc(&chip->slot[ii]);
        OPL3_SlotGenerate(&chip->slot[ii]);
    }

    for (ii = 12; ii < 15; ii++) {
        OPL3_SlotCalcFB(&chip->slot[ii]);
        OPL3_PhaseGenerate(&chip->slot[ii]);
        OPL3_EnvelopeCalc(&chip->slot[ii]);
    }

    if (chip->rhy & 0x20) {
        OPL3_GenerateRhythm1(chip);
    } else {
        OPL3_SlotGenerate(&chip->slot[12]);
        OPL3_SlotGenerate(&chip->slot[13]);
        OPL3_SlotGenerate(&chip->slot[14]);
    }

    chip->mixbuff[0] = 0;
    for (ii = 0; ii < 9; ii++) {
        accm = 0;
        for (jj = 0; jj < 4; jj++) {
            accm += *chip->channel[ii].out[jj];
        }
        chip->mixbuff[0] += (Bit16s)(accm & chip->channel[ii].cha);
    }

    for (ii = 15; ii < 18; ii++) {
        OPL3_SlotCalcFB(&chip->slot[ii]);
        OPL3_PhaseGenerate(&chip->slot[ii]);
        OPL3_EnvelopeCalc(&chip->slot[ii]);
    }

    if (chip->rhy & 0x20) {
        OPL3_GenerateRhythm2(chip);
    } else {
        OPL3_SlotGenerate(&chip->slot[15]);
        OPL3_SlotGenerate(&chip->slot[16]);
        OPL3_SlotGenerate(&chip->slot[17]);
    }

    buf[0] = OPL3_ClipSample(chip->mixbuff[0]);

    chip->mixbuff[1] = 0;
    for (ii = 0; ii < 9; ii++) {
        accm = 0;
        for (jj = 0; jj < 4; jj++) {
            accm += *chip->channel[ii].out[jj];
        }
        chip->mixbuff[1] += (Bit16s)(accm & chip->channel[ii].chb);
    }

    OPL3_NoiseGenerate(chip);

    if ((chip->timer & 0x3f) == 0x3f) {
        chip->tremolopos = (chip->tremolopos + 1) % 210;
    }
    if (chip->tremolopos < 105) {
        chip->tremolo = chip->tremolopos >> chip->tremoloshift;
    } else {
        chip->tremolo = (210 - chip->tremolopos) >> chip->tremoloshift;
    }

    if ((chip->timer & 0x3ff) == 0x3ff) {
        chip->vibpos = (chip->vibpos + 1) & 7;
    }

    chip->timer++;

    while (chip->writebuf[chip->writebuf_cur].time <= chip->writebuf_samplecnt) {
        if (!(chip->writebuf[chip->writebuf_cur].reg & 0x200)) {
            break;
        }
        chip->writebuf[chip->writebuf_cur].reg &= 0x1ff;
        OPL3_WriteReg(chip, chip->writebuf[chip->writebuf_cur].reg, chip->writebuf[chip->writebuf_cur].data);
        chip->writebuf_cur = (chip->writebuf_cur + 1) % OPL_WRITEBUF_SIZE;
    }
    chip->writebuf_samplecnt++;
}

// OPL3_GenerateStream, resampled as OPL3_GenerateResampled does.
void opl_stream(opl3_chip* chip, Bit16s* stereo, Bit32u samples) {
    for (Bit32u i = 0; i < samples; i++, stereo += 2) {
        while (chip->samplecnt >= chip->rateratio) {
            chip->oldsamples[0] = chip->samples[0];
            chip->oldsamples[1] = chip->samples[1];
            opl_bank_one_generate(chip, chip->samples);
            chip->samplecnt -= chip->rateratio;
        }
        stereo[0] =
            (Bit16s)((chip->oldsamples[0] * (chip->rateratio - chip->samplecnt) + chip->samples[0] * chip->samplecnt) /
                     chip->rateratio);
        stereo[1] =
            (Bit16s)((chip->oldsamples[1] * (chip->rateratio - chip->samplecnt) + chip->samples[1] * chip->samplecnt) /
                     chip->rateratio);
        chip->samplecnt += 1 << RSM_FRAC;
    }
}
