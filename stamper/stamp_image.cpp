#include "stamper/stamp_image.h"

#include <algorithm>

namespace mirax {

StampBlock compose_stamp_block(std::span<const uint8_t, STAMP_END> head) {
    StampBlock block{};
    std::copy(head.begin() + STAMP_BLOCK_FIRST, head.end(), block.begin());
    uint8_t* record = block.data() + (ALLOC_RECORD_FIRST - STAMP_BLOCK_FIRST);
    record[0] = MIN_EXTRA_PARAGRAPHS & 0xFF;
    record[1] = MIN_EXTRA_PARAGRAPHS >> 8;
    record[2] = MAX_EXTRA_PARAGRAPHS & 0xFF;
    record[3] = MAX_EXTRA_PARAGRAPHS >> 8;
    std::copy(SIGNATURE_TEXT, SIGNATURE_TEXT + (SIGNATURE_END - SIGNATURE_FIRST),
              block.begin() + (SIGNATURE_FIRST - STAMP_BLOCK_FIRST));
    return block;
}

void stamp_image(std::span<uint8_t> image) {
    const StampBlock block = compose_stamp_block(image.first<STAMP_END>());
    std::copy(block.begin(), block.end(), image.begin() + STAMP_BLOCK_FIRST);
}

}  // namespace mirax
