// Layout of the credits screen: characters and attributes cell by cell.
#include <gtest/gtest.h>

#include <string>

#include "intro/assets/exit_screen.h"

namespace mirax {
namespace {

// Reads the credits screen as 25 rows of 80 cells, each a character byte followed by its attribute
// byte, so the cell at row 1, column 0 starts at byte 160. These two accessors do no range check,
// and the other helpers are built on them. Together the tests go through the screen from top to
// bottom: the logo in rows 0 to 11, the credits in 12, 13, 15 and 16, the verse in 18, and the
// blank rows in between and below.
uint8_t char_at(int row, int column) { return EXIT_SCREEN[(row * 80 + column) * 2]; }
uint8_t attr_at(int row, int column) { return EXIT_SCREEN[(row * 80 + column) * 2 + 1]; }

std::string text_at(int row, int column, int length) {
    std::string s;
    for (int c = column; c < column + length; ++c) s += char(char_at(row, c));
    return s;
}

TEST(ExitScreen, LogoUsesOnlyBlockAndLineCharactersInBlueAndWhite) {
    // Code page 437 shades, blocks and single-line box pieces, and the space for cells left empty.
    const std::string allowed = "\xB0\xB1\xB2\xDB\xDC\xB3\xBF\xC0\xC4\xD9\xDA ";
    int drawn = 0;
    int highlights = 0;
    for (int row = 0; row < 12; ++row) {
        EXPECT_EQ(char_at(row, 0), ' ') << "row " << row;
        EXPECT_EQ(char_at(row, 79), ' ') << "row " << row;
        EXPECT_EQ(attr_at(row, 79), 0x0F) << "row " << row;
        // Column 79 is left out because it is checked above, where it must be blank and white.
        for (int column = 0; column < 79; ++column) {
            uint8_t ch = char_at(row, column);
            EXPECT_NE(allowed.find(char(ch)), std::string::npos) << "row " << row << " column " << column;
            uint8_t attr = attr_at(row, column);
            EXPECT_TRUE(attr == 0x09 || attr == 0x0F) << "row " << row << " column " << column;
            if (ch != ' ') ++drawn;
            if (ch != ' ' && attr == 0x0F) ++highlights;
        }
    }
    // A logo, not an empty band: most of the area drawn in blue, some white.
    EXPECT_GT(drawn, 300);
    // Keeps white an accent: there must be some of it, but on fewer than half of the drawn cells.
    EXPECT_GT(highlights, 10);
    EXPECT_LT(highlights, drawn / 2);
}

// "-=", F0h, the word, F0h, "=-" with the decoration coloured 08 07 0F / 0F 07 08.
void expect_heading(int row, int column, const std::string& word) {
    SCOPED_TRACE("heading " + word);
    const std::string expected = std::string("-=\xF0") + word + "\xF0=-";
    EXPECT_EQ(text_at(row, column, int(expected.size())), expected);
    const uint8_t before[3] = {0x08, 0x07, 0x0F};
    const uint8_t after[3] = {0x0F, 0x07, 0x08};
    // The column of the F0h after the word. TUNE at column 15 has its opening marks in 15 to 17,
    // the word in 18 to 21 and `word_end` at 22, so the blank after the heading is at 25.
    int word_end = column + 3 + int(word.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(attr_at(row, column + i), before[i]);
        EXPECT_EQ(attr_at(row, word_end + i), after[i]);
    }
    for (int c = column + 3; c < word_end; ++c) EXPECT_EQ(attr_at(row, c), 0x03) << "column " << c;
    // Blank on either side, so the heading stands on its own.
    EXPECT_EQ(char_at(row, column - 1), ' ');
    EXPECT_EQ(char_at(row, word_end + 3), ' ');
}

// A handle in light blue under the heading that starts at `column`.
void expect_handle_under(int row, int column, const std::string& word) {
    SCOPED_TRACE("handle under " + word);
    // The heading's full width, three marks on either side of the word, so TUNE covers ten
    // columns.
    int width = 6 + int(word.size());
    int letters = 0;
    for (int c = column; c < column + width; ++c) {
        // A blank shows no foreground colour, so its attribute is left open.
        if (char_at(row, c) == ' ') continue;
        ++letters;
        EXPECT_EQ(attr_at(row, c), 0x09) << "column " << c;
    }
    EXPECT_GT(letters, 2);
}

TEST(ExitScreen, CreditRowsCarryHeadingsNamesAndNumber) {
    expect_heading(12, 15, "TUNE");
    expect_heading(12, 55, "CODE");
    expect_heading(15, 10, "LOADER PICTURE");
    expect_heading(15, 32, "SOUND CODE");
    expect_heading(15, 55, "FONT");
    expect_handle_under(13, 15, "TUNE");
    expect_handle_under(13, 55, "CODE");
    expect_handle_under(16, 10, "LOADER PICTURE");
    expect_handle_under(16, 32, "SOUND CODE");
    expect_handle_under(16, 55, "FONT");

    EXPECT_EQ(text_at(12, 33, 6), "MIRAX ");
    // The number fills columns 34 to 50 and the 18th character is the blank after it, which is why
    // the colour loop below ends before 51.
    EXPECT_EQ(text_at(13, 34, 18), "+1 (555) 013-0386 ");
    for (int c = 33; c < 38; ++c) EXPECT_EQ(attr_at(12, c), 0x0E);
    for (int c = 34; c < 51; ++c) EXPECT_EQ(attr_at(13, c), 0x0E);
    EXPECT_EQ(text_at(13, 55, 10), "Kael Morro");
}

TEST(ExitScreen, VerseRowIsDarkGreyAndOtherRowsAreBlankWhite) {
    EXPECT_EQ(char_at(18, 0), ' ');
    EXPECT_NE(char_at(18, 1), ' ');
    for (int c = 1; c < 79; ++c) EXPECT_EQ(attr_at(18, c), 0x08) << "column " << c;
    // With the rows tested above, these complete the 25. Their colour is checked too, although a
    // blank on black does not show it.
    for (int row : {14, 17, 19, 20, 21, 22, 23, 24}) {
        for (int c = 0; c < 80; ++c) {
            EXPECT_EQ(char_at(row, c), ' ') << "row " << row << " column " << c;
            EXPECT_EQ(attr_at(row, c), 0x0F) << "row " << row << " column " << c;
        }
    }
}

}  // namespace
}  // namespace mirax
