// The bytes the stamp puts into an MZ header: the allocation record at 10
// (minimum 13EAh and maximum 15EAh extra paragraphs, so that DOS leaves
// room for the intro's 64000-byte block) and the signature text at 30..80.
//
// Freestanding: the Linux hdrstamp and the DOS hdrstamp.exe both compile it.
#pragma once

#include <stdint.h>

#include "stamper/mz_header.h"

namespace mirax {

constexpr uint16_t MIN_EXTRA_PARAGRAPHS = 0x13EA;
constexpr uint16_t MAX_EXTRA_PARAGRAPHS = 0x15EA;

// 50 characters and the DOS end-of-text mark 1Ah; no terminating zero.
constexpr char SIGNATURE_TEXT[] = "MIRAX.EXE by Kael Morro/Quiet Assembly*Greetz, IRC\x1A";
static_assert(sizeof SIGNATURE_TEXT - 1 == SIGNATURE_END - SIGNATURE_FIRST);

// Bytes 10..80 as one block: the write that stamps the file in one piece.
constexpr uint32_t STAMP_BLOCK_FIRST = ALLOC_RECORD_FIRST;
constexpr uint32_t STAMP_BLOCK_BYTES = STAMP_END - STAMP_BLOCK_FIRST;
struct StampBlock {
    uint8_t bytes[STAMP_BLOCK_BYTES] = {};
};

// Bytes 10..80 after stamping a file whose first STAMP_END bytes are
// `head`: the record, the original bytes 14..29, the signature.
StampBlock compose_stamp_block(const uint8_t* head);

// Stamps an image held in memory (at least STAMP_END bytes); the image must
// have passed the check.
void stamp_image(uint8_t* image);

}  // namespace mirax
