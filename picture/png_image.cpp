#include "picture/png_image.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace mirax {

namespace {

// Writes to a temporary name and renames on success, so that a failed
// write never leaves a half-written picture under the real name.
class PngFile {
public:
    explicit PngFile(const std::string& path) : path_(path), temp_(path + ".part") {
        file_ = std::fopen(temp_.c_str(), "wb");
        if (!file_) error_ = path + ": " + std::strerror(errno);
    }
    ~PngFile() {
        if (file_) {
            std::fclose(file_);
            std::remove(temp_.c_str());
        }
    }
    std::FILE* file() { return file_; }
    const std::string& error() const { return error_; }
    std::string commit() {
        bool ok = std::fflush(file_) == 0;
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
        if (!ok || std::rename(temp_.c_str(), path_.c_str()) != 0) {
            std::string reason = std::strerror(errno);
            std::remove(temp_.c_str());
            return path_ + ": " + reason;
        }
        return {};
    }

private:
    std::string path_;
    std::string temp_;
    std::FILE* file_ = nullptr;
    std::string error_;
};

std::string write_png(const std::string& path, const uint8_t* pixels, int width, int height,
                      int color_type, int bytes_per_pixel, const png_color* palette) {
    PngFile out(path);
    if (!out.file()) return out.error();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return path + ": out of memory";
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return path + ": PNG encoding failed";
    }
    png_init_io(png, out.file());
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, const_cast<png_bytep>(pixels + size_t(y) * size_t(width) * size_t(bytes_per_pixel)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out.commit();
}

}  // namespace

std::string write_indexed_png(const std::string& path, const uint8_t* pixels, int width, int height,
                              const uint8_t* dac_rgb6) {
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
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
