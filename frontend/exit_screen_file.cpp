/*
 * Saves the cells of a text screen in the format that the file name's extension selects. Raw cells
 * and the two text forms are built in memory and go through write_whole_file, while a PNG is
 * rendered to RGB first and handed to write_rgb_png. The result is an empty string or a message
 * that starts with the path.
 */
#include "frontend/exit_screen_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <vector>

#include "frontend/png_image.h"
#include "frontend/text_screen.h"
#include "frontend/text_screen_image.h"

namespace mirax {

namespace {

std::string extension_of(const std::string& path) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: "v1.2/screen" has no extension, while
    // "v1.2/screen.PNG" gives ".png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Writes through a temporary file renamed into place, so a failure leaves
// nothing half-written under the real name.
std::string write_whole_file(const std::string& path, const void* data, size_t size) {
    std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return path + ": " + std::strerror(errno);
    bool ok = std::fwrite(data, 1, size, f) == size;
    // `ok` stands last so that the flush, and the close below, run even after a failed write.
    ok = std::fflush(f) == 0 && ok;
    int saved = errno;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        // When all the writing succeeded, the rename is what failed, so its errno is taken before
        // std::remove can change it.
        if (ok) saved = errno;
        std::remove(temp.c_str());
        return path + ": " + std::strerror(saved);
    }
    return {};
}

}  // namespace

std::string write_exit_screen_file(const std::string& path, const uint8_t* cells) {
    std::string ext = extension_of(path);
    if (ext == ".bin") return write_whole_file(path, cells, TEXT_SCREEN_BYTES);
    if (ext == ".txt") {
        std::string text = text_screen_utf8(cells);
        return write_whole_file(path, text.data(), text.size());
    }
    if (ext == ".ans") {
        std::string text = text_screen_ansi(cells);
        return write_whole_file(path, text.data(), text.size());
    }
    if (ext == ".png") {
        std::vector<uint8_t> rgb;
        std::string e = render_text_screen(cells, rgb);
        if (!e.empty()) return path + ": " + e;
        return write_rgb_png(path, rgb.data(), TEXT_IMAGE_WIDTH, TEXT_IMAGE_HEIGHT);
    }
    return path + ": unknown exit screen format (use .bin, .txt, .ans or .png)";
}

}  // namespace mirax
