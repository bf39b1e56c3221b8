// Reads the ASCII-art font source into its column words; shared by font_gen
// and ad_text_gen (which needs the glyph shapes to check the layout).
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/generator_failure.h"

namespace font_source {

constexpr int FIRST_CODE = 0x20;
constexpr int LAST_CODE = 0x5A;
constexpr int GLYPHS = LAST_CODE - FIRST_CODE + 1;
constexpr int COLUMNS = 8;
constexpr int ROWS = 14;
constexpr int WORDS = GLYPHS * COLUMNS + 1;  // the glyphs, then one zero word

using generator::fail_at;
using generator::Failure;

inline std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> parts;
    std::istringstream in(line);
    std::string part;
    while (in >> part) parts.push_back(part);
    return parts;
}

// The font block as WORDS column words: word 8*(code-20h)+c is column c of
// the glyph for `code`, bit 15 its row 0. Throws Failure naming file:line.
inline std::vector<uint16_t> parse(const std::string& path) {
    std::ifstream in(path);
    if (!in) generator::fail_in(path, "cannot open");
    std::vector<uint16_t> words(WORDS, 0);
    std::vector<bool> defined(GLYPHS, false);
    std::string line;
    int line_number = 0;
    auto fail = [&](const std::string& what) { fail_at(path, line_number, what); };
    std::vector<int> block;  // glyph indices of the block being read
    int row = ROWS;
    while (std::getline(in, line)) {
        ++line_number;
        if (row < ROWS) {
            const std::vector<std::string> groups = split(line);
            if (groups.size() != block.size())
                fail("row " + std::to_string(row) + " has " + std::to_string(groups.size()) +
                     " groups, the block names " + std::to_string(block.size()) + " glyphs");
            for (size_t g = 0; g < groups.size(); ++g) {
                if (groups[g].size() != COLUMNS) fail("a group must be 8 columns wide: " + groups[g]);
                for (int c = 0; c < COLUMNS; ++c) {
                    const char pixel = groups[g][c];
                    if (pixel == '#') {
                        words[block[g] * COLUMNS + c] |= static_cast<uint16_t>(0x8000u >> row);
                    } else if (pixel != '.') {
                        fail(std::string("pixels are '#' or '.', not '") + pixel + "'");
                    }
                }
            }
            ++row;
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        if (line[0] != '>') fail("expected a block header \"> \" naming its glyphs");
        block.clear();
        for (const std::string& name : split(line.substr(1))) {
            if (name.size() != 1) fail("a glyph is named by its one character, not \"" + name + "\"");
            const int code = static_cast<unsigned char>(name[0]);
            if (code < FIRST_CODE || code > LAST_CODE) fail("glyph \"" + name + "\" lies outside 20h..5Ah");
            if (defined[code - FIRST_CODE]) fail("glyph \"" + name + "\" is drawn twice");
            defined[code - FIRST_CODE] = true;
            block.push_back(code - FIRST_CODE);
        }
        if (block.empty()) fail("a block header names no glyph");
        row = 0;
    }
    if (row < ROWS) fail("the last block has " + std::to_string(row) + " of 14 rows");
    return words;
}

}  // namespace font_source
