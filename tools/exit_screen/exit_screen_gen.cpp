// exit_screen_gen: turns the readable credits screen (intro/assets/
// exit_screen.txt) into the 4000-byte text-mode block the intro copies to
// B800h:0000.
//
// Source format, line by line:
//   # ...               comment (also blank lines)
//   legend KEY HH ...   attribute byte HH (hex) for the one-character KEY
//   text                25 rows of 80 characters follow, each between bars
//   attributes          25 rows of 80 legend keys follow, each between bars
// Text rows are UTF-8; every character must be one that code page 437 has.
//
// Usage: exit_screen_gen SOURCE OUTPUT.cpp
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "text/cp437.h"
#include "tools/generator_runner.h"

namespace {

// Both sizes are also spelled out as 80 and 25 in the error messages below, so a change here has
// to reach those texts too.
constexpr int COLUMNS = 80;
constexpr int ROWS = 25;

// What parsing collects. The cells hold character and attribute bytes alternately: row r, column c
// has its character at (r * 80 + c) * 2 and its attribute one byte later, so row 1, column 2 uses
// bytes 164 and 165.
struct Source {
    std::string path;
    int attribute_of[256] = {};  // legend: key -> attribute, -1 when undefined
    uint8_t cells[COLUMNS * ROWS * 2] = {};

    // 00h is a valid attribute, so zero-filling could not mark a key as undefined.
    Source() {
        for (int& a : attribute_of) a = -1;
    }
    // Throws, so the code after a failed check may rely on that check having held.
    [[noreturn]] void fail(int line, const std::string& message) const { generator::fail_at(path, line, message); }
};

// Decodes UTF-8 into code points; false on a malformed sequence.
bool decode_utf8(const std::string& text, std::vector<char32_t>& out) {
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the number of continuation bytes. A stray continuation
        // byte (80h..BFh) or a lead of F8h and up gives -1.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        if (extra < 0) return false;
        // Keeps the lead's payload bits. For E2h 95h 90h, extra is 2 and the mask 0Fh, leaving 2;
        // the loop then appends six bits at a time: 2, 95h, 2550h.
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            if (i + size_t(k) >= text.size()) return false;
            unsigned char next = static_cast<unsigned char>(text[i + size_t(k)]);
            if ((next & 0xC0) != 0x80) return false;
            c = (c << 6) | (next & 0x3F);
        }
        out.push_back(c);
        i += size_t(extra) + 1;
    }
    return true;
}

// The characters between the two bars of a framed row.
void framed_row(const Source& src, int line_no, const std::string& line, std::vector<char32_t>& cells) {
    // Cells are counted in code points, since one character may take several bytes. Only the
    // outermost bars are the frame, so a '|' inside a text row is an ordinary cell.
    std::vector<char32_t> chars;
    if (!decode_utf8(line, chars)) src.fail(line_no, "not valid UTF-8");
    // A lone '|' would be both first and last character, and the range taken below would run
    // backwards; hence the minimum of two.
    if (chars.size() < 2 || chars.front() != U'|' || chars.back() != U'|') {
        src.fail(line_no, "a row must start and end with '|'");
    }
    cells.assign(chars.begin() + 1, chars.end() - 1);
    if (cells.size() != COLUMNS) {
        src.fail(line_no, "a row must hold 80 cells, this one holds " + std::to_string(cells.size()));
    }
}

void parse_legend(Source& src, int line_no, const std::string& line) {
    std::istringstream in(line);
    std::string word, key, hex;
    in >> word >> key >> hex;
    // A missing field leaves its string empty and is refused by the size checks. Whatever follows
    // the hex byte on the line is ignored.
    if (key.size() != 1 || static_cast<unsigned char>(key[0]) >= 0x80 || key[0] == '|') {
        src.fail(line_no, "a legend key must be one ASCII character other than '|'");
    }
    char* end = nullptr;
    long value = std::strtol(hex.c_str(), &end, 16);
    // Two characters keep the value within FFh. "1G" stops at the G and is refused; "-1" parses
    // but would pass for an undefined key.
    if (hex.size() != 2 || *end != '\0' || value < 0) {
        src.fail(line_no, "a legend needs a two-digit hex attribute, found '" + hex + "'");
    }
    int& slot = src.attribute_of[static_cast<unsigned char>(key[0])];
    if (slot >= 0) src.fail(line_no, "legend key '" + key + "' defined twice");
    slot = int(value);
}

void parse(Source& src, std::istream& in) {
    enum class Section { none, text, attributes } section = Section::none;
    int rows_in_section = 0;
    bool seen_text = false, seen_attributes = false;
    std::vector<std::pair<int, std::string>> attribute_rows;
    std::string line;
    int line_no = 0;
    // Runs wherever a section can end; too many rows are caught earlier, as they are read.
    auto close_section = [&]() {
        if (section != Section::none && rows_in_section != ROWS) {
            src.fail(line_no, "expected 25 rows, found " + std::to_string(rows_in_section));
        }
    };
    while (std::getline(in, line)) {
        ++line_no;
        // The file is opened in binary, so a CRLF ending leaves a '\r' that would hide a row's
        // closing bar.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // These lines may also stand between rows without being counted. A row starts with its
        // bar, so a '#' in its first cell is not taken for a comment.
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '|') {
            if (section == Section::none) src.fail(line_no, "a row outside 'text' or 'attributes'");
            // Must come before the cells are stored: a 26th row would land past the end of the
            // array.
            if (rows_in_section == ROWS) src.fail(line_no, "more than 25 rows");
            std::vector<char32_t> cells;
            framed_row(src, line_no, line, cells);
            for (int c = 0; c < COLUMNS; ++c) {
                // Each section fills only its own half of the cell, so the two may come in either
                // order.
                uint8_t* cell = &src.cells[(rows_in_section * COLUMNS + c) * 2];
                if (section == Section::text) {
                    int code = mirax::unicode_to_cp437(cells[size_t(c)]);
                    if (code < 0) {
                        src.fail(line_no, "column " + std::to_string(c) + ": character not in code page 437");
                    }
                    cell[0] = uint8_t(code);
                } else {
                    char32_t key = cells[size_t(c)];
                    // Keys are looked up at once, so a legend must precede the attribute rows that
                    // use it. The range test also keeps a large code point from indexing past the
                    // table.
                    int attribute = key < 0x80 ? src.attribute_of[key] : -1;
                    if (attribute < 0) {
                        src.fail(line_no, "column " + std::to_string(c) + ": no legend for this key");
                    }
                    cell[1] = uint8_t(attribute);
                }
            }
            ++rows_in_section;
            continue;
        }
        close_section();
        std::string word = line.substr(0, line.find(' '));
        if (word == "legend") {
            parse_legend(src, line_no, line);
            // A legend ends the open section, so a row straight after it is refused.
            section = Section::none;
        } else if (line == "text" || line == "attributes") {
            bool& seen = line == "text" ? seen_text : seen_attributes;
            if (seen) src.fail(line_no, "section '" + line + "' appears twice");
            seen = true;
            section = line == "text" ? Section::text : Section::attributes;
            rows_in_section = 0;
        } else {
            src.fail(line_no, "unknown line '" + line + "'");
        }
    }
    // Faults found at the end are reported one past the last line.
    ++line_no;
    // No keyword follows the last section, so its row count is checked here.
    close_section();
    if (!seen_text) src.fail(line_no, "no 'text' section");
    if (!seen_attributes) src.fail(line_no, "no 'attributes' section");
}

void write_screen(const std::string& path, const uint8_t* cells) {
    std::ostringstream out;
    out << "// Generated by exit_screen_gen from intro/assets/exit_screen.txt.\n"
           "#include \"intro/assets/exit_screen.h\"\n\n"
           "namespace mirax {\n\n"
           "const uint8_t EXIT_SCREEN[EXIT_SCREEN_BYTES] = {\n";
    char buf[8];
    for (int row = 0; row < ROWS; ++row) {
        out << "    // row " << row << "\n";
        for (int i = 0; i < COLUMNS * 2; ++i) {
            std::snprintf(buf, sizeof buf, "0x%02X,", cells[row * COLUMNS * 2 + i]);
            // Sixteen bytes to a line: a row's 160 bytes fill exactly ten lines, so each row
            // comment starts on a fresh one.
            out << (i % 16 == 0 ? "    " : " ") << buf << (i % 16 == 15 ? "\n" : "");
        }
    }
    out << "};\n\n}  // namespace mirax\n";
    generator::write_output(path, out.str());
}

}  // namespace

int main(int argc, char** argv) {
    return generator::run(argc, argv, "exit_screen_gen SOURCE OUTPUT.cpp", 2, [](const generator::Arguments& args) {
        Source src;
        src.path = args[0];
        std::ifstream in(src.path, std::ios::binary);
        if (!in) generator::fail_in(src.path, "cannot open");
        // Throws on any fault in the source, so the output is only touched once the whole screen
        // has been accepted.
        parse(src, in);
        write_screen(args[1], src.cells);
    });
}
