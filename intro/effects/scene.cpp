#include "intro/effects/scene.h"

#include "intro/assets/logo.h"
#include "intro/core/services.h"

namespace mirax {

namespace {

// Where the scene's parts start, as screen offsets y*320+x.
constexpr uint16_t GRID_FIRST_ROW = 45;
constexpr uint16_t BACKGROUND_ROWS = 110;             // rows 45..154
constexpr uint16_t LIGHT_EDGE_OFFSET = 45 * 320;      // row 45, column 0
constexpr uint16_t DARK_EDGE_OFFSET = 154 * 320 + 1;  // row 154, column 1
// 639, not 640: the light run stops short of (319, 46) and the dark run
// starts after (0, 154), so the edges meet on a diagonal at those corners.
constexpr uint16_t EDGE_RUN_PIXELS = 639;
constexpr uint16_t TOP_LOGO_OFFSET = 1 * 320;
constexpr uint16_t BOTTOM_LOGO_OFFSET = 156 * 320;
constexpr uint16_t FLASH_BLOCK_PIXELS = 40;
constexpr uint8_t FLASH_BLOCKS = 8;

void draw_run(Pc& pc, const Canvas& canvas, uint16_t offset, uint16_t count, uint8_t colour) {
    for (uint16_t i = 0; i < count; ++i) plot(pc, canvas, static_cast<uint16_t>(offset + i), colour);
}

void draw_logo(Pc& pc, const Canvas& canvas, uint16_t offset, const uint8_t* bitmap) {
    for (uint16_t i = 0; i < LOGO_BYTES; ++i) {
        plot(pc, canvas, static_cast<uint16_t>(offset + i), static_cast<uint8_t>(bitmap[i] + LOGO_FIRST_COLOUR));
    }
}

// Rows 45..154: the frame's side edges and the 8x8 grid pattern between
// them. The column phase counts border pixels too, so it equals x mod 8.
void draw_background(Pc& pc, const Canvas& canvas) {
    uint16_t offset = GRID_FIRST_ROW * SCREEN_WIDTH;
    uint8_t row_phase = 0;
    for (uint16_t row = 0; row < BACKGROUND_ROWS; ++row) {
        uint8_t column_phase = 0;
        for (uint16_t x = 0; x < SCREEN_WIDTH; ++x) {
            uint8_t colour = static_cast<uint8_t>(GRID_FIRST_COLOUR + 8 * row_phase + column_phase);
            if (x < 2) colour = BORDER_LIGHT_COLOUR;
            if (x >= SCREEN_WIDTH - 2) colour = BORDER_DARK_COLOUR;
            plot(pc, canvas, offset, colour);
            ++offset;
            column_phase = static_cast<uint8_t>((column_phase + 1) & 7);
        }
        row_phase = static_cast<uint8_t>((row_phase + 1) & 7);
    }
}

}  // namespace

uint8_t grid_colour(uint16_t x, uint16_t y) {
    return static_cast<uint8_t>(GRID_FIRST_COLOUR + 8 * ((y - GRID_FIRST_ROW) & 7) + (x & 7));
}

void build_scene(Pc& pc, const Canvas& canvas, PaletteBuffer& palette) {
    // The DAC stays black while drawing; the PaletteBuffer is untouched.
    blank_dac(pc);
    draw_background(pc, canvas);
    draw_run(pc, canvas, LIGHT_EDGE_OFFSET, EDGE_RUN_PIXELS, BORDER_LIGHT_COLOUR);
    draw_run(pc, canvas, DARK_EDGE_OFFSET, EDGE_RUN_PIXELS, BORDER_DARK_COLOUR);
    draw_logo(pc, canvas, BOTTOM_LOGO_OFFSET, LOGO_BOTTOM_BITMAP);
    draw_logo(pc, canvas, TOP_LOGO_OFFSET, LOGO_TOP_BITMAP);
    for (uint8_t k = 0; k < FLASH_BLOCKS; ++k) {
        draw_run(pc, canvas, static_cast<uint16_t>(k * FLASH_BLOCK_PIXELS), FLASH_BLOCK_PIXELS,
                 static_cast<uint8_t>(FLASH_FIRST_COLOUR + k));
    }
    for (uint16_t i = 0; i < LOGO_PALETTE_BYTES; ++i) {
        palette.bytes[LOGO_FIRST_COLOUR * 3 + i] = LOGO_PALETTE[i];
    }
    // Colours 1..64 and 74..81 are still black here: the grid and the flash
    // row show once the frame loop has filled and uploaded them.
    upload_palette(pc, palette, PALETTE_BYTES);
}

}  // namespace mirax
