// Types arbitrary advertisement blocks and melts their pages, and checks
// where the writer and the melt may write. Shared by the libFuzzer target
// and the deterministic test run.
//
// The input becomes the block's bytes 1.. as it stands, with byte 0 (never
// read) before it and END_OF_PAGE, END_OF_TEXT after it: the one framing
// rule that keeps reading inside the block. Nothing else of the content
// rules is kept: any control byte anywhere, any x-start, any glyph code,
// lines far below the picture, pens that wrap.
//
// What must hold: no read outside the block (a heap block of exactly its
// size, so ASan sees any), no write outside the 64000-byte ShadowFrame or
// the first 64000 bytes of the video segment (the virtual PC counts any
// access outside the blocks held as stray, and the video bytes beyond the
// picture must keep their values), and screen and ShadowFrame equal at
// every step: the writer and the melt write both alike.
#pragma once

#include <stdint.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "intro/assets/ad_text.h"
#include "intro/assets/font.h"
#include "intro/core/services.h"
#include "intro/effects/scene.h"
#include "intro/intro.h"
#include "tests/shadow_frame_machine.h"

namespace mirax::fuzz {

constexpr size_t RANDOM_TEXT_MAX_BYTES = 65536 - 3;  // text_index is 16 bits

// A virtual PC holding a ShadowFrame, reused between inputs.
struct TextBench : ShadowFrameMachine {
    TextBench() {
        // Video bytes past the picture hold no colour the intro draws.
        for (uint32_t offset = SCREEN_BYTES; offset < 65536; ++offset)
            mem_write(pc, VIDEO_SEGMENT, static_cast<uint16_t>(offset), 0xEE);
    }
};

inline std::vector<uint8_t> make_random_text(const uint8_t* data, size_t size) {
    if (size > RANDOM_TEXT_MAX_BYTES) size = RANDOM_TEXT_MAX_BYTES;
    std::vector<uint8_t> block;
    block.reserve(size + 3);
    block.push_back(LINE_BREAK);  // byte 0, never read
    block.insert(block.end(), data, data + size);
    block.push_back(END_OF_PAGE);
    block.push_back(END_OF_TEXT);
    return block;
}

// Types the block once through, with every melt it starts run to its end,
// in at most `max_frames` frames; returns what went wrong, or "".
[[nodiscard]] inline std::string type_random_text(TextBench& bench, const uint8_t* data, size_t size,
                                                  uint32_t max_frames) {
    const std::vector<uint8_t> text = make_random_text(data, size);
    std::unique_ptr<uint8_t[]> block(new uint8_t[text.size()]);
    std::memcpy(block.get(), text.data(), text.size());

    PaletteBuffer palette = INITIAL_PALETTE;
    build_scene(bench.pc, bench.canvas, palette);
    Pc& pc = bench.pc;
    const uint8_t* screen = pc.video_memory();
    const uint8_t* shadow = pc.segment_memory(bench.canvas.shadow_segment);
    std::vector<uint8_t> beyond_picture(screen + SCREEN_BYTES, screen + 65536);
    const uint64_t stray_before = pc.stray_accesses();

    auto writer = std::make_unique<TextWriter>();
    writer->text = block.get();
    PageMelt melt;
    bool passed_end = false;
    for (uint32_t frame = 0; frame < max_frames; ++frame) {
        const uint16_t index_before = writer->text_index;
        type_or_melt(bench.pc, *writer, bench.glyphs, bench.canvas, melt);
        if (writer->text_index >= text.size()) return "text index beyond the block";
        if (pc.stray_accesses() != stray_before) return "stray memory access";
        if (writer->text_index == 0 && index_before != 0) passed_end = true;
        // One pass typed, its last melt over and the trail drawn again.
        if (passed_end && melt.melt_flag == 0 && writer->slot_number == GLYPH_SLOTS - 1) break;
    }
    if (std::memcmp(screen + SCREEN_BYTES, beyond_picture.data(), beyond_picture.size()) != 0)
        return "video memory beyond the picture written";
    if (std::memcmp(screen, shadow, SCREEN_BYTES) != 0) return "screen and ShadowFrame differ";
    return {};
}

}  // namespace mirax::fuzz
