// ad_text_gen: turns the advertisement's markup (intro/assets/ad_text.txt)
// into the byte block the text writer types, and checks that every page
// keeps to the writer's layout rules.
//
// Usage: ad_text_gen FONT_SOURCE TEXT_SOURCE OUTPUT.cpp PASS.inc [--figures]
//
// PASS.inc holds AD_TEXT_PASS_FRAMES, the frames one pass of the text takes
// (intro/assets/ad_text.h includes it): the programs that run a pass take
// it from there.
//
// With --figures it also prints the block's figures next to the ones the
// shipped design calls for, and the margins of every line, for tuning the
// wording and the layout.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "tools/font_gen/font_source.h"
#include "tools/generator_runner.h"

namespace {

using font_source::Failure;

constexpr uint8_t END_OF_TEXT = 0x00;
constexpr uint8_t LINE_BREAK = 0x0D;
constexpr uint8_t SKIP_CELL = 0x7E;
constexpr uint8_t END_OF_PAGE = 0x7C;
constexpr int PEN_HOME_X = -1;
constexpr int PEN_HOME_Y = 50;
constexpr int ADVANCE = 7;
constexpr int LINE_HEIGHT = 14;
// Where a melt returns every text pixel to the grid.
constexpr int AREA_LEFT = 2, AREA_RIGHT = 317, AREA_TOP = 52, AREA_BOTTOM = 142;
constexpr int MIN_CODES_AFTER_TEXT = 4;  // so every glyph settles before the page freezes
constexpr size_t MAX_BLOCK_BYTES = 65536;
// The writer fetches every GLYPH_SLOTS frames, and a page's melt lasts
// MELT_END frames (intro/effects/text_writer.h, page_melt.h).
constexpr long FRAMES_PER_FETCH = 5;
constexpr long FRAMES_PER_MELT = 158;

struct Line {
    int source_line = 0;
    int page = 0;
    int x_start = 0;
    std::string content;
    // Filled by the layout pass.
    int cells = 0;  // up to and including the last drawn glyph
    int left = 1000, right = -1, top = 1000, bottom = -1;
};

struct Page {
    int source_line = 0;
    std::vector<int> lines;
};

struct Text {
    std::vector<uint8_t> lead;
    std::vector<Line> lines;
    std::vector<Page> pages;
    std::vector<uint8_t> block;
};

std::string trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

Text parse(const std::string& path) {
    std::ifstream in(path);
    if (!in) generator::fail_in(path, "cannot open");
    Text text;
    std::string raw;
    int line_number = 0;
    auto fail = [&](const std::string& what) { font_source::fail_at(path, line_number, what); };
    bool lead_seen = false;
    while (std::getline(in, raw)) {
        ++line_number;
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("lead", 0) == 0 && (line.size() == 4 || line[4] == ' ')) {
            if (lead_seen || !text.pages.empty()) fail("\"lead\" comes once, before the first page");
            lead_seen = true;
            for (const std::string& hex : font_source::split(line.substr(4))) {
                char* end = nullptr;
                const long value = std::strtol(hex.c_str(), &end, 16);
                if (*end != '\0' || hex.size() > 2 || value < 0) fail("a lead byte is two hex digits, not " + hex);
                text.lead.push_back(static_cast<uint8_t>(value));
            }
            continue;
        }
        if (line == "page") {
            text.pages.push_back(Page{line_number, {}});
            continue;
        }
        // A line: its start column, then its content in double quotes.
        const size_t open = line.find('"');
        if (open == std::string::npos || line.back() != '"' || open == line.size() - 1)
            fail("expected \"page\", \"lead\" or a line: X \"content\"");
        if (text.pages.empty()) fail("a line must follow \"page\"");
        const std::string x_text = trim(line.substr(0, open));
        char* end = nullptr;
        const long x = std::strtol(x_text.c_str(), &end, 10);
        if (x_text.empty() || *end != '\0') fail("the start column must be a number, not \"" + x_text + "\"");
        if (x < -128 || x > 127) fail("the start column must lie in -128..127");
        Line entry;
        entry.source_line = line_number;
        entry.page = static_cast<int>(text.pages.size());
        entry.x_start = static_cast<int>(x);
        entry.content = line.substr(open + 1, line.size() - open - 2);
        for (const char c : entry.content) {
            if (c < 0x20 || c > 0x7E) fail("content must be printable ASCII");
            if (c == '"') fail("a double quote cannot stand inside a line");
            if (c == '|') fail("\"|\" would end the page; start a new \"page\" instead");
        }
        text.pages.back().lines.push_back(static_cast<int>(text.lines.size()));
        text.lines.push_back(entry);
    }
    line_number = 0;
    if (!lead_seen) fail("missing \"lead\"");
    if (text.pages.empty()) fail("no page");
    return text;
}

// Lays every line out as the writer does and enforces the layout rules.
// Every fault is reported, one line each, before the run fails.
void lay_out(const std::string& path, Text& text, const std::vector<uint16_t>& font) {
    std::string faults;
    auto fail = [&](int line_number, const std::string& what) {
        faults += path + ":" + std::to_string(line_number) + ": " + what + "\n";
    };
    for (const Page& page : text.pages) {
        int pen_y = PEN_HOME_Y;
        int codes_after_text = MIN_CODES_AFTER_TEXT;
        for (const int index : page.lines) {
            Line& line = text.lines[index];
            pen_y += LINE_HEIGHT;
            int pen_x = line.x_start;
            int cell = 0;
            for (const char character : line.content) {
                ++cell;
                if (character == '~') {
                    pen_x += ADVANCE;
                    continue;
                }
                int code = static_cast<unsigned char>(character);
                if (code >= 0x61 && code <= 0x7A) code -= 0x20;
                bool drawn = false;
                bool outside = false;  // reported once per glyph
                if (code >= font_source::FIRST_CODE && code <= font_source::LAST_CODE) {
                    for (int c = 0; c < font_source::COLUMNS; ++c) {
                        const uint16_t word = font[(code - font_source::FIRST_CODE) * font_source::COLUMNS + c];
                        for (int r = 0; r < font_source::ROWS; ++r) {
                            if (!(word & (0x8000u >> r))) continue;
                            const int x = pen_x + c, y = pen_y + r;
                            if ((x < AREA_LEFT || x > AREA_RIGHT || y < AREA_TOP || y > AREA_BOTTOM) && !outside)
                                fail(line.source_line, std::string("\"") + character + "\" in cell " +
                                                           std::to_string(cell) + " draws at (" + std::to_string(x) +
                                                           ", " + std::to_string(y) +
                                                           "), outside columns 2..317, rows 52..142");
                            if (x < AREA_LEFT || x > AREA_RIGHT || y < AREA_TOP || y > AREA_BOTTOM) outside = true;
                            drawn = true;
                            line.left = std::min(line.left, x);
                            line.right = std::max(line.right, x);
                            line.top = std::min(line.top, y);
                            line.bottom = std::max(line.bottom, y);
                        }
                    }
                }
                if (drawn) {
                    line.cells = cell;
                    codes_after_text = 0;
                } else {
                    ++codes_after_text;
                }
                pen_x += ADVANCE;
            }
        }
        if (codes_after_text < MIN_CODES_AFTER_TEXT)
            fail(page.source_line, "the page ends " + std::to_string(codes_after_text) +
                                       " glyph codes after its last drawn glyph; it needs at least 4 "
                                       "(trailing spaces) to settle before the melt");
    }
    if (!faults.empty()) {
        faults.pop_back();
        throw Failure{faults};
    }
}

void assemble(const std::string& path, Text& text) {
    text.block = text.lead;
    for (const Page& page : text.pages) {
        for (const int index : page.lines) {
            const Line& line = text.lines[index];
            text.block.push_back(LINE_BREAK);
            text.block.push_back(static_cast<uint8_t>(static_cast<int8_t>(line.x_start)));
            for (const char c : line.content) text.block.push_back(static_cast<uint8_t>(c));
        }
        text.block.push_back(END_OF_PAGE);
    }
    text.block.push_back(END_OF_TEXT);
    if (text.block.size() > MAX_BLOCK_BYTES) generator::fail_in(path, "the block exceeds 65536 bytes");
}

// Every code the writer types (glyphs and spaces, not the skips it reads
// on the way to one).
long typed_codes(const Text& text) {
    long codes = 0;
    for (const Line& line : text.lines)
        for (const char c : line.content) codes += c != '~';
    return codes;
}

// The writer's fetches in one pass: the typed codes, each page's end, the
// end of the text and the first fetch of the next pass.
long fetches(const Text& text) { return typed_codes(text) + 1 + static_cast<long>(text.pages.size()) + 1; }

long pass_frames(const Text& text) {
    return fetches(text) * FRAMES_PER_FETCH + static_cast<long>(text.pages.size()) * FRAMES_PER_MELT;
}

// The shipped design's figures, to tune the wording against.
void print_figures(const Text& text) {
    struct Figure {
        const char* name;
        long actual;
        long wanted;
    };
    long letters = 0, digits = 0, punctuation = 0, spaces = 0, skips = 0, other = 0;
    long at_minus_one = 0, at_three = 0, empty_lines = 0, pause_lines = 0, widest = 0;
    long left = 1000, right = -1, top = 1000, bottom = -1;
    std::string lines_per_page;
    for (const Page& page : text.pages) {
        lines_per_page += std::to_string(page.lines.size());
    }
    for (const Line& line : text.lines) {
        at_minus_one += line.x_start == -1;
        at_three += line.x_start == 3;
        if (line.content.empty())
            ++empty_lines;
        else if (line.content.find_first_not_of(" ~") == std::string::npos)
            ++pause_lines;
        if (line.x_start == 3) widest = std::max<long>(widest, line.cells);
        if (line.right >= 0) {
            left = std::min<long>(left, line.left);
            right = std::max<long>(right, line.right);
            top = std::min<long>(top, line.top);
            bottom = std::max<long>(bottom, line.bottom);
        }
        for (const char c : line.content) {
            if (c >= 'A' && c <= 'Z')
                ++letters;
            else if (c >= '0' && c <= '9')
                ++digits;
            else if (std::strchr("!*,-./:?", c))
                ++punctuation;
            else if (c == ' ')
                ++spaces;
            else if (c == '~')
                ++skips;
            else
                ++other;
        }
    }
    const Figure figures[] = {
        {"bytes", static_cast<long>(text.block.size()), 1426},
        {"letters", letters, 896},
        {"digits", digits, 18},
        {"punctuation", punctuation, 46},
        {"spaces", spaces, 245},
        {"other codes", other, 0},
        {"SKIP_CELL", skips, 138},
        {"lines", static_cast<long>(text.lines.size()), 36},
        {"lines per page", std::stol(lines_per_page), 55554435},
        {"lines at x -1", at_minus_one, 23},
        {"lines at x 3", at_three, 13},
        {"empty lines", empty_lines, 3},
        {"pause lines", pause_lines, 2},
        {"widest line at x 3 (cells)", widest, 45},
        {"leftmost column", left, 3},
        {"rightmost column", right, 315},
        {"top row", top, 65},
        {"bottom row", bottom, 133},
        {"fetches", fetches(text), 1215},
        {"frames", pass_frames(text), 7339},
    };
    for (const Figure& f : figures)
        std::printf("%-28s %8ld %8ld %s\n", f.name, f.actual, f.wanted, f.actual == f.wanted ? "" : "OFF");
    std::printf("\npage line  x cells  left right margins\n");
    for (const Line& line : text.lines) {
        if (line.right < 0) {
            std::printf("%4d %4d %2d     -\n", line.page, line.source_line, line.x_start);
            continue;
        }
        std::printf("%4d %4d %2d %5d %5d %5d %4d/%d  %s\n", line.page, line.source_line, line.x_start, line.cells,
                    line.left, line.right, line.left - 2, 317 - line.right, line.content.c_str());
    }
}

void write(const std::string& path, const std::vector<uint8_t>& block) {
    std::ostringstream out;
    out << "// Generated by ad_text_gen from intro/assets/ad_text.txt. Do not edit.\n"
           "#include \"intro/assets/ad_text.h\"\n\n"
           "namespace mirax {\n\n"
           "static_assert(AD_TEXT_BYTES == "
        << block.size()
        << ", \"intro/assets/ad_text.h must declare the generated size\");\n\n"
           "const uint8_t AD_TEXT[AD_TEXT_BYTES] = {";
    for (size_t i = 0; i < block.size(); ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X,", block[i]);
        out << (i % 16 == 0 ? "\n    " : " ") << text;
    }
    out << "\n};\n\n}  // namespace mirax\n";
    generator::write_output(path, out.str());
}

void write_pass(const std::string& path, const Text& text) {
    std::ostringstream out;
    out << "// Generated by ad_text_gen from intro/assets/ad_text.txt. Do not edit.\n"
           "// The frames of one pass of the text: its typing and its pages' melts.\n"
           "inline constexpr uint32_t AD_TEXT_PASS_FRAMES = "
        << pass_frames(text) << ";\n";
    generator::write_output(path, out.str());
}

}  // namespace

int main(int argc, char** argv) {
    // The optional last argument; the runner counts the others.
    const bool figures = argc == 6 && std::strcmp(argv[5], "--figures") == 0;
    return generator::run(figures ? argc - 1 : argc, argv,
                          "ad_text_gen FONT_SOURCE TEXT_SOURCE OUTPUT.cpp PASS.inc [--figures]", 4,
                          [&](const generator::Arguments& args) {
                              const std::vector<uint16_t> font = font_source::parse(args[0]);
                              Text text = parse(args[1]);
                              lay_out(args[1], text, font);
                              assemble(args[1], text);
                              write(args[2], text.block);
                              write_pass(args[3], text);
                              if (figures) print_figures(text);
                          });
}
