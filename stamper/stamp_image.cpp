/*
 * Composes the stamped header bytes as a separate block, then copies that block over the image.
 * The block starts as a copy of the original, so bytes 14..29, between the two stamped ranges,
 * survive.
 */
#include "stamper/stamp_image.h"

namespace mirax {

StampBlock compose_stamp_block(const uint8_t* head) {
    StampBlock block;
    for (uint32_t i = 0; i < STAMP_BLOCK_BYTES; ++i) block.bytes[i] = head[STAMP_BLOCK_FIRST + i];
    uint8_t* record = block.bytes + (ALLOC_RECORD_FIRST - STAMP_BLOCK_FIRST);
    // Low byte first, as MZ header words are little-endian: 13EAh is stored as EAh, 13h.
    record[0] = MIN_EXTRA_PARAGRAPHS & 0xFF;
    record[1] = MIN_EXTRA_PARAGRAPHS >> 8;
    record[2] = MAX_EXTRA_PARAGRAPHS & 0xFF;
    record[3] = MAX_EXTRA_PARAGRAPHS >> 8;
    uint8_t* signature = block.bytes + (SIGNATURE_FIRST - STAMP_BLOCK_FIRST);
    for (uint32_t i = 0; i < SIGNATURE_END - SIGNATURE_FIRST; ++i) signature[i] = uint8_t(SIGNATURE_TEXT[i]);
    return block;
}

void stamp_image(uint8_t* image) {
    const StampBlock block = compose_stamp_block(image);
    for (uint32_t i = 0; i < STAMP_BLOCK_BYTES; ++i) image[STAMP_BLOCK_FIRST + i] = block.bytes[i];
}

}  // namespace mirax
