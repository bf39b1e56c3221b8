/*
 * Turns the cells of a text screen into a file whose format follows from the path's extension, and
 * reports failure as a message, with an empty string meaning no error.
 */
#include "text/exit_screen_file.h"

#include <vector>

#include "files/path_extension.h"
#include "files/replace_file.h"
#include "picture/png_image.h"
#include "text/text_screen.h"
#include "text/text_screen_image.h"

namespace mirax {

// `cells` must point to at least TEXT_SCREEN_BYTES readable bytes, since the .bin branch copies
// that many unchanged.
std::string write_exit_screen_file(const std::string& path, const uint8_t* cells) {
    std::string ext = lower_extension(path);
    if (ext == ".bin") return write_file_replacing(path, std::vector<uint8_t>(cells, cells + TEXT_SCREEN_BYTES));
    if (ext == ".txt") {
        std::string text = text_screen_utf8(cells);
        return write_file_replacing(path, std::vector<uint8_t>(text.begin(), text.end()));
    }
    if (ext == ".ans") {
        std::string text = text_screen_ansi(cells);
        return write_file_replacing(path, std::vector<uint8_t>(text.begin(), text.end()));
    }
    if (ext == ".png") {
        std::vector<uint8_t> rgb;
        std::string e = render_text_screen(cells, rgb);
        // A failed rendering returns here, before anything is written to `path`.
        if (!e.empty()) return path + ": " + e;
        return write_rgb_png(path, rgb.data(), TEXT_IMAGE_WIDTH, TEXT_IMAGE_HEIGHT);
    }
    return exit_screen_format_error(path);
}

// Looks at the name alone, so a path can be checked before there are any cells. Keep its list
// equal to the branches above: an extension accepted only here would make the writer return an
// empty string with no file written.
std::string exit_screen_format_error(const std::string& path) {
    const std::string ext = lower_extension(path);
    if (ext == ".bin" || ext == ".txt" || ext == ".ans" || ext == ".png") return {};
    return path + ": unknown exit screen format (use .bin, .txt, .ans or .png)";
}

}  // namespace mirax
