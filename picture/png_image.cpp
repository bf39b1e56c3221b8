/*
 * Encodes 8-bit indexed or RGB pixels as a PNG file through libpng. Both public functions end in
 * write_png, which opens the output file, feeds libpng row by row and commits the file only after
 * the encoder has finished. Encoded bytes flow back through a sink to the file, and a failure at
 * any point leaves libpng by a long jump to the one setjmp in write_png. Errors come back as text,
 * with an empty string meaning success.
 */
#include "picture/png_image.h"

#include <png.h>

#include <string>
#include <vector>

#include "files/replace_file.h"
#include "picture/dac_colour.h"

namespace mirax {

namespace {

// libpng hands the encoded bytes to this sink, which writes them into the
// output file and keeps the first error, so that a full disk is reported as
// such and not as an encoding failure.
struct PngSink {
    OutputFile* out = nullptr;
    std::string error;
};

extern "C" void png_sink_write(png_structp png, png_bytep data, png_size_t length) {
    PngSink* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    // The message is stored before png_error, which does not return: it jumps back to write_png,
    // where the sink's text is picked up.
    sink->error = sink->out->write(data, length);
    if (!sink->error.empty()) png_error(png, "write failed");
}

// Empty but needed: given a null flush function, libpng may fall back to its own, which treats the
// io pointer as a FILE.
extern "C" void png_sink_flush(png_structp) {}

// The caller reports the failure in one line; libpng's own would be a second.
extern "C" void png_quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
extern "C" void png_quiet_warning(png_structp, png_const_charp) {}

[[nodiscard]] std::string write_png(const std::string& path, const uint8_t* pixels, int width, int height,
                                    int color_type, int bytes_per_pixel, const png_color* palette) {
    OutputFile out;
    std::string error = out.open(path);
    if (!error.empty()) return error;
    PngSink sink;
    sink.out = &out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // Accepts null pointers, so this covers a failure of either creation call.
        png_destroy_write_struct(&png, &info);
        return path + ": out of memory";
    }
    // Returns 0 when first set, and 1 when an error jumps back here. It must come before the calls
    // below, since any of them may raise an error.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return sink.error.empty() ? path + ": PNG encoding failed" : sink.error;
    }
    png_set_write_fn(png, &sink, png_sink_write, png_sink_flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // Rows are packed without padding: at 320 RGB pixels, row 2 starts at byte 1920.
        png_write_row(png, const_cast<png_bytep>(pixels + size_t(y) * size_t(width) * size_t(bytes_per_pixel)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Reached only after the end of the PNG stream has been written, so an encoding error returns
    // without a commit.
    return out.commit();
}

}  // namespace

std::string write_indexed_png(const std::string& path, const uint8_t* pixels, int width, int height,
                              const uint8_t* dac_rgb6) {
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        // PNG palettes hold 8-bit components, so the DAC's 6-bit ones are widened: 63 becomes 255
        // and 32 becomes 130.
        palette[i].red = dac_to_8bit(dac_rgb6[i * 3]);
        palette[i].green = dac_to_8bit(dac_rgb6[i * 3 + 1]);
        palette[i].blue = dac_to_8bit(dac_rgb6[i * 3 + 2]);
    }
    return write_png(path, pixels, width, height, PNG_COLOR_TYPE_PALETTE, 1, palette);
}

std::string write_rgb_png(const std::string& path, const uint8_t* rgb, int width, int height) {
    return write_png(path, rgb, width, height, PNG_COLOR_TYPE_RGB, 3, nullptr);
}

}  // namespace mirax
