// mirax-dos-diff: compares a frame written by the DOS test build (64000
// colour indices of the mode-13h memory, then the 768 DAC bytes) with the
// indexed PNG that mirax-capture wrote for the same frame.
//   mirax-dos-diff FRAME.BIN frame-000388.png
// Exit 0 when every pixel index and every DAC colour match; 1 with the first
// differences otherwise; 2 on unreadable input.
#include <png.h>

#include <cstdio>
#include <vector>

#include "intro/core/hardware.h"
#include "picture/dac_colour.h"

using namespace mirax;

namespace {

// The limit holds for pixels and colours separately, so at most ten detail lines are printed.
constexpr int MAX_REPORTED = 5;

bool read_dump(const char* path, std::vector<uint8_t>& dump) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    // One byte more than a dump holds, so that a file that is too long shows: 64000 + 768 = 64768
    // is accepted, while a longer file fills all 64769 bytes and is refused like a short one.
    dump.assign(size_t(MODE13H_BYTES) + DAC_BYTES + 1, 0);
    size_t n = std::fread(dump.data(), 1, dump.size(), f);
    std::fclose(f);
    dump.resize(n);
    return n == size_t(MODE13H_BYTES) + DAC_BYTES;
}

// Reads an 8-bit indexed 320x200 PNG: pixel indices and its 256 colours.
bool read_indexed_png(const char* path, std::vector<uint8_t>& pixels, std::vector<png_color>& colours) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // libpng reports errors by jumping back here with a nonzero value. The block is then skipped,
    // ok is still false, and the cleanup below runs as usual.
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        // No transformation: the pixels have to stay palette indices, because the indices
        // themselves are compared.
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        png_colorp palette = nullptr;
        int count = 0;
        // A palette shorter than 256 entries is refused too, as main looks up every colour from 0
        // to 255.
        if (png_get_image_width(png, info) == MODE13H_WIDTH && png_get_image_height(png, info) == MODE13H_HEIGHT &&
            png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8 &&
            png_get_PLTE(png, info, &palette, &count) && count == 256) {
            // The rows and the palette belong to the libpng structures and go with them, so both
            // are copied out before the destroy call.
            png_bytepp rows = png_get_rows(png, info);
            pixels.resize(size_t(MODE13H_BYTES));
            for (int y = 0; y < MODE13H_HEIGHT; ++y)
                for (int x = 0; x < MODE13H_WIDTH; ++x) pixels[size_t(y) * MODE13H_WIDTH + x] = rows[y][x];
            colours.assign(palette, palette + 256);
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: mirax-dos-diff FRAME.BIN FRAME.png\n", stderr);
        return 2;
    }
    std::vector<uint8_t> dump;
    std::vector<uint8_t> pixels;
    std::vector<png_color> colours;
    // Both readers succeed only with full-sized data, which is why the loops below index without
    // checking bounds.
    if (!read_dump(argv[1], dump)) {
        std::fprintf(stderr, "mirax-dos-diff: %s: not a %zu-byte frame dump\n", argv[1],
                     size_t(MODE13H_BYTES) + DAC_BYTES);
        return 2;
    }
    if (!read_indexed_png(argv[2], pixels, colours)) {
        std::fprintf(stderr, "mirax-dos-diff: %s: not an 8-bit indexed 320x200 PNG\n", argv[2]);
        return 2;
    }
    int pixel_diffs = 0;
    for (size_t i = 0; i < size_t(MODE13H_BYTES); ++i) {
        if (dump[i] == pixels[i]) continue;
        // The count goes on past the limit, so the summary gives the true total. Index 645, for
        // example, is printed as pixel (5,2), since 645 = 2 * 320 + 5.
        if (pixel_diffs++ < MAX_REPORTED)
            std::printf("pixel (%zu,%zu): DOS %u, capture %u\n", i % MODE13H_WIDTH, i / MODE13H_WIDTH, dump[i],
                        pixels[i]);
    }
    int colour_diffs = 0;
    for (int c = 0; c < 256; ++c) {
        // The DAC bytes follow the pixels, three to a colour: colour 255 starts at 64000 + 765 and
        // ends with the last byte of the dump.
        const uint8_t* dac = &dump[size_t(MODE13H_BYTES) + size_t(c) * 3];
        const png_color& p = colours[size_t(c)];
        // The dump has 6-bit components and the PNG 8-bit ones, so the DOS side is converted
        // first. Distinct 6-bit values give distinct 8-bit ones, so no difference is lost.
        if (mirax::dac_to_8bit(dac[0]) == p.red && mirax::dac_to_8bit(dac[1]) == p.green &&
            mirax::dac_to_8bit(dac[2]) == p.blue)
            continue;
        if (colour_diffs++ < MAX_REPORTED)
            std::printf("colour %d: DOS %u,%u,%u (6-bit), capture %u,%u,%u (8-bit)\n", c, dac[0], dac[1], dac[2], p.red,
                        p.green, p.blue);
    }
    if (pixel_diffs == 0 && colour_diffs == 0) return 0;
    std::printf("%d pixels and %d colours differ\n", pixel_diffs, colour_diffs);
    return 1;
}
