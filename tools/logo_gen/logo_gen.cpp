// logo_gen: renders a logo banner from its letter shapes.
//
// The source names the bitmap, the text and its placement, and draws every
// letter as ASCII art ('#' letter, '.' background, '1'..'3' a single pixel
// in the dark blues 85..87 on the background). The generator shades the
// rest by the logo palette:
//   background   the diagonal sheen, entries 16..73 rising to the right and
//                slowly downwards, so the blue ramps show as diagonal bands
//   letter edge  `outline` pixels deep: entry 1 (light) where the edge faces
//                up or left, entry 2 (dark) where it faces down or right
//   letter face  entries 96 down to 74 from the top row of the letters to
//                their bottom row
//   rule row     entries 15 (pale) at the left down to 6 (blue) at the right
//   steps        where a dark edge steps over the darkest sheen, entry 3
//   inner corner a background pixel with five letter pixels among its eight
//                neighbours, entry 4
//   notch tip    a background pixel with six or more, entry 5
// and writes a C++ source defining the 320x44 bitmap.
//
// Source lines (';' starts a comment line):
//   symbol NAME      name of the array
//   text WORDS       letters to draw, centred; ' ' leaves `space` columns
//   top ROW          first row of the letters
//   gap COLUMNS      empty columns between neighbouring letters
//   space COLUMNS    width of a space
//   outline PIXELS   depth of the edge shading, 1..4
//   rule ROW         optional: draw the rule along this row
//   glyph C          then the rows of letter C, then `end`
//
// usage: logo_gen SOURCE.txt OUTPUT.cpp
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/generator_runner.h"

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 44;

constexpr int LIGHT_EDGE = 1;
constexpr int DARK_EDGE = 2;
constexpr int DARK_PIXEL_FIRST = 3;  // '1' is entry 3 (colour 85)
constexpr int INNER_CORNER = 4;      // colour 86
constexpr int NOTCH_TIP = 5;         // colour 87
constexpr int RULE_PALE = 15;
constexpr int RULE_STEPS = 10;
constexpr int SHEEN_FIRST = 16;
constexpr int SHEEN_STEPS = 58;
constexpr int FACE_BRIGHTEST = 96;
constexpr int FACE_STEPS = 23;

struct Glyph {
    std::vector<std::string> rows;
    int line = 0;
    int width() const { return rows.empty() ? 0 : static_cast<int>(rows[0].size()); }
};

struct Source {
    std::string path;
    std::string symbol;
    std::string text;
    int text_line = 0;
    int top = -1;
    int gap = -1;
    int space = -1;
    int outline = -1;
    int rule = -1;
    std::map<char, Glyph> glyphs;
};

using generator::fail_at;

int parse_number(const Source& src, int line, const std::string& word, const std::string& text, int low, int high) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < low || v > high) {
        fail_at(src.path, line,
                word + " needs a number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" +
                    text + "'");
    }
    return static_cast<int>(v);
}

Source parse(const std::string& path) {
    std::ifstream in(path);
    if (!in) generator::fail_in(path, "cannot open");
    Source src;
    src.path = path;
    std::string line;
    int number = 0;
    Glyph* glyph = nullptr;
    char glyph_name = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (glyph) {
            if (line == "end") {
                if (glyph->rows.empty()) fail_at(path, number, std::string("glyph ") + glyph_name + " has no rows");
                glyph = nullptr;
                continue;
            }
            if (line.find_first_not_of(".#123") != std::string::npos || line.empty()) {
                fail_at(path, number, "a glyph row holds only '.', '#' and '1'..'3'");
            }
            if (!glyph->rows.empty() && line.size() != glyph->rows[0].size()) {
                fail_at(path, number,
                        "row is " + std::to_string(line.size()) + " wide, the glyph's first row " +
                            std::to_string(glyph->rows[0].size()));
            }
            glyph->rows.push_back(line);
            continue;
        }
        if (line.empty() || line[0] == ';') continue;
        std::string word = line.substr(0, line.find(' '));
        std::string value = line.size() > word.size() ? line.substr(word.size() + 1) : "";
        if (word == "symbol") {
            if (value.empty() ||
                value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789") != std::string::npos) {
                fail_at(path, number, "symbol needs an upper-case C++ name");
            }
            src.symbol = value;
        } else if (word == "text") {
            if (value.empty()) fail_at(path, number, "text is empty");
            src.text = value;
            src.text_line = number;
        } else if (word == "top") {
            src.top = parse_number(src, number, word, value, 0, HEIGHT - 1);
        } else if (word == "gap") {
            src.gap = parse_number(src, number, word, value, 0, WIDTH);
        } else if (word == "space") {
            src.space = parse_number(src, number, word, value, 0, WIDTH);
        } else if (word == "outline") {
            src.outline = parse_number(src, number, word, value, 1, 4);
        } else if (word == "rule") {
            src.rule = parse_number(src, number, word, value, 0, HEIGHT - 1);
        } else if (word == "glyph") {
            if (value.size() != 1 || value[0] == ' ') fail_at(path, number, "glyph needs one character");
            glyph_name = value[0];
            if (src.glyphs.count(glyph_name))
                fail_at(path, number, std::string("glyph ") + glyph_name + " drawn twice");
            glyph = &src.glyphs[glyph_name];
            glyph->line = number;
        } else {
            fail_at(path, number, "unknown line '" + word + "'");
        }
    }
    if (glyph) fail_at(path, glyph->line, std::string("glyph ") + glyph_name + " has no 'end'");
    const char* missing = src.symbol.empty() ? "symbol"
                          : src.text.empty() ? "text"
                          : src.top < 0      ? "top"
                          : src.gap < 0      ? "gap"
                          : src.space < 0    ? "space"
                          : src.outline < 0  ? "outline"
                                             : nullptr;
    if (missing) fail_at(path, number, std::string("no '") + missing + "' line");
    return src;
}

using Image = std::vector<int>;  // WIDTH * HEIGHT entries

// The two darkest steps at either end of the sheen's ramps (blue 16, 19).
bool dark_sheen(int entry) { return entry == 16 || entry == 17 || entry == 46 || entry == 47; }

int sheen_entry(int x, int y) { return SHEEN_FIRST + (2 * x + y) * SHEEN_STEPS / (2 * WIDTH + HEIGHT); }

// Which pixels belong to the letters.
struct Mask {
    std::vector<char> bits = std::vector<char>(WIDTH * HEIGHT, 0);
    bool inside(int x, int y) const { return x >= 0 && x < WIDTH && y >= 0 && y < HEIGHT && bits[y * WIDTH + x] != 0; }
};

// The Chebyshev distance from a letter pixel to the nearest background
// pixel, or `limit` + 1 when none lies within `limit`.
int edge_depth(const Mask& mask, int x, int y, int limit) {
    for (int d = 1; d <= limit; ++d) {
        for (int dy = -d; dy <= d; ++dy) {
            for (int dx = -d; dx <= d; ++dx) {
                if (!mask.inside(x + dx, y + dy)) return d;
            }
        }
    }
    return limit + 1;
}

// Which way the edge at a letter pixel faces: the direction to the nearest
// background pixels (summed over ties, so a corner takes the bisector and
// the light and dark faces meet on a clean mitre), against light from the
// upper left. Of the two diagonals across that light, the one facing up and
// right is lit and the one facing down and left is not.
int edge_entry(const Mask& mask, int x, int y, int radius) {
    int nearest = 4 * radius * radius + 1;
    int nx = 0;
    int ny = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if (mask.inside(x + dx, y + dy)) continue;
            int d2 = dx * dx + dy * dy;
            if (d2 < nearest) {
                nearest = d2;
                nx = ny = 0;
            }
            if (d2 == nearest) {
                nx += dx;
                ny += dy;
            }
        }
    }
    int lit = -nx - ny;
    if (lit == 0) {
        // Exactly across the light, as the outer pixel of a step on a curve
        // is: the wider neighbourhood decides, so the step follows the edge
        // it belongs to.
        int wide = radius + 1;
        int wx = 0;
        int wy = 0;
        for (int dy = -wide; dy <= wide; ++dy) {
            for (int dx = -wide; dx <= wide; ++dx) {
                if (!mask.inside(x + dx, y + dy)) {
                    wx += dx;
                    wy += dy;
                }
            }
        }
        lit = -wx - wy;
        if (lit == 0) lit = -ny;
    }
    return lit > 0 ? LIGHT_EDGE : DARK_EDGE;
}

Image render(const Source& src) {
    // Lay the letters out and check they fit.
    int height = 0;
    int width = 0;
    for (size_t i = 0; i < src.text.size(); ++i) {
        char c = src.text[i];
        if (i > 0) width += src.gap;
        if (c == ' ') {
            width += src.space;
            continue;
        }
        auto it = src.glyphs.find(c);
        if (it == src.glyphs.end()) fail_at(src.path, src.text_line, std::string("no glyph for '") + c + "'");
        int h = static_cast<int>(it->second.rows.size());
        if (height != 0 && h != height) {
            fail_at(src.path, it->second.line,
                    std::string("glyph ") + c + " is " + std::to_string(h) + " rows high, the others " +
                        std::to_string(height));
        }
        height = h;
        width += it->second.width();
    }
    int bottom = src.rule >= 0 ? src.rule : HEIGHT;
    if (width > WIDTH - 2) fail_at(src.path, src.text_line, "text is " + std::to_string(width) + " columns wide");
    if (src.top < 1 || src.top + height > bottom - 1) {
        fail_at(src.path, src.text_line,
                "letters from row " + std::to_string(src.top) + ", " + std::to_string(height) +
                    " high, leave no background row around them");
    }

    Mask mask;
    Image image(WIDTH * HEIGHT, 0);
    int left = (WIDTH - width) / 2;
    for (size_t i = 0; i < src.text.size(); ++i) {
        char c = src.text[i];
        if (i > 0) left += src.gap;
        if (c == ' ') {
            left += src.space;
            continue;
        }
        const Glyph& g = src.glyphs.at(c);
        for (int r = 0; r < height; ++r) {
            for (int col = 0; col < g.width(); ++col) {
                char p = g.rows[r][col];
                int at = (src.top + r) * WIDTH + left + col;
                if (p == '#') mask.bits[at] = 1;
                if (p >= '1' && p <= '3') image[at] = DARK_PIXEL_FIRST + (p - '1');
            }
        }
        left += g.width();
    }

    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            int& out = image[y * WIDTH + x];
            if (!mask.inside(x, y)) {
                if (y == src.rule) {
                    out = RULE_PALE - x * RULE_STEPS / WIDTH;
                } else if (out == 0) {
                    out = sheen_entry(x, y);
                }
            } else if (edge_depth(mask, x, y, src.outline) > src.outline) {
                out = FACE_BRIGHTEST - (y - src.top) * FACE_STEPS / height;
            } else {
                out = edge_entry(mask, x, y, src.outline + 1);
            }
        }
    }
    // Where a dark edge steps down over the darkest sheen, the background
    // pixel in the step's corner takes the darkest blue above the sheen, so
    // the staircase reads as a smooth line.
    for (int y = 1; y < HEIGHT; ++y) {
        for (int x = 1; x + 1 < WIDTH; ++x) {
            int at = y * WIDTH + x;
            if (mask.inside(x, y) || y == src.rule || image[at] != sheen_entry(x, y) || !dark_sheen(image[at]))
                continue;
            bool above = image[at - WIDTH] == DARK_EDGE && mask.inside(x, y - 1);
            bool beside = (image[at - 1] == DARK_EDGE && mask.inside(x - 1, y)) ||
                          (image[at + 1] == DARK_EDGE && mask.inside(x + 1, y));
            if (above && beside) image[at] = DARK_PIXEL_FIRST;
        }
    }
    // Where the letters close the sheen in, it lies in their shade: a pixel
    // in a concave corner (five of its eight neighbours letter) takes the
    // middle dark blue, the tip of a notch (six or more) the darkest.
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            int at = y * WIDTH + x;
            if (mask.inside(x, y) || y == src.rule || image[at] != sheen_entry(x, y)) continue;
            int letters = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) letters += (dx != 0 || dy != 0) && mask.inside(x + dx, y + dy);
            }
            if (letters >= 6) {
                image[at] = NOTCH_TIP;
            } else if (letters == 5) {
                image[at] = INNER_CORNER;
            }
        }
    }
    return image;
}

void write(const Source& src, const Image& image, const std::string& out) {
    std::ostringstream text;
    text << "// Generated by tools/logo_gen from " << src.path.substr(src.path.rfind('/') + 1)
         << "; do not edit.\n"
            "#include \"intro/assets/logo.h\"\n\n"
            "namespace mirax {\n\n"
            "const uint8_t "
         << src.symbol << "[LOGO_BYTES] = {\n";
    for (int i = 0; i < WIDTH * HEIGHT; ++i) {
        text << (i % 32 == 0 ? "    " : "") << int(image[i]) << ',' << (i % 32 == 31 ? "\n" : "");
    }
    text << "};\n\n}  // namespace mirax\n";
    generator::write_output(out, text.str());
}

}  // namespace

int main(int argc, char** argv) {
    return generator::run(argc, argv, "logo_gen SOURCE.txt OUTPUT.cpp", 2, [](const generator::Arguments& args) {
        const Source src = parse(args[0]);
        write(src, render(src), args[1]);
    });
}
