/*
 * Turns rows of character and attribute byte pairs into UTF-8 lines, plain or with ANSI colours.
 * Both converters step through the cells row by row and send the character bytes through
 * cp437_to_unicode. The plain one cuts trailing blanks, while the coloured one keeps the full 80
 * columns, since a blank cell still shows its background.
 */
#include "text/text_screen.h"

#include "text/cp437.h"

namespace mirax {

namespace {

// VGA colour numbers (blue = 1, green = 2, red = 4) to ANSI's (red = 1,
// green = 2, blue = 4).
const int VGA_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int visible_length(const uint8_t* row) {
    int length = TEXT_COLUMNS;
    while (length > 0 && (row[(length - 1) * 2] == 0x20 || row[(length - 1) * 2] == 0x00)) --length;
    return length;
}

}  // namespace

std::string text_screen_utf8(const uint8_t* cells, int rows) {
    std::string out;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* row = cells + r * TEXT_COLUMNS * 2;
        int length = visible_length(row);
        for (int c = 0; c < length; ++c) append_utf8(out, cp437_to_unicode(row[c * 2]));
        out += '\n';
    }
    return out;
}

std::string text_screen_ansi(const uint8_t* cells, int rows) {
    std::string out;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* row = cells + r * TEXT_COLUMNS * 2;
        // No byte equals -1, so each row opens with its own sequence, needed after the reset that
        // ended the row before.
        int last_attribute = -1;
        for (int c = 0; c < TEXT_COLUMNS; ++c) {
            uint8_t attribute = row[c * 2 + 1];
            if (attribute != last_attribute) {
                int fg = attribute & 0x0F;
                int bg = (attribute >> 4) & 0x07;
                out += "\x1b[0;";
                // Attribute 0x1E has foreground 14 and background 1, which gives 93 and 44.
                out += std::to_string(fg >= 8 ? 90 + VGA_TO_ANSI[fg - 8] : 30 + VGA_TO_ANSI[fg]);
                out += ';';
                out += std::to_string(40 + VGA_TO_ANSI[bg]);
                out += 'm';
                last_attribute = attribute;
            }
            append_utf8(out, cp437_to_unicode(row[c * 2]));
        }
        out += "\x1b[0m\n";
    }
    return out;
}

}  // namespace mirax
