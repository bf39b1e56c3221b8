// vga_font_gen: builds the 8x16 code page 437 font that text screens are
// rendered with, from a Linux console font (PSF 1 or 2, gzip-compressed,
// with a Unicode table), and writes it as a C++ array in code page order.
//
// Each code page 437 character is looked up by the Unicode character it
// shows. The shade and half-block characters that some console fonts lack
// are drawn here as the VGA ROM draws them; anything else missing becomes
// the font's replacement glyph, or a blank.
//
// Usage: vga_font_gen FONT.psf.gz OUTPUT.cpp
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "text/cp437.h"
#include "tools/generator_runner.h"

namespace {

constexpr int GLYPH_ROWS = 16;

struct ConsoleFont {
    int glyph_count = 0;
    int bytes_per_glyph = 0;
    std::vector<uint8_t> glyphs;
    std::map<char32_t, int> glyph_of;  // first glyph that shows a code point
};

bool read_gzip(const char* path, std::vector<uint8_t>& data) {
    gzFile file = gzopen(path, "rb");
    if (!file) return false;
    uint8_t buffer[16384];
    int n = 0;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + n);
    bool ok = n == 0;
    gzclose(file);
    return ok;
}

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Refuses a file that is not an 8x16 PSF font with a Unicode table.
void parse_psf(const std::string& path, const std::vector<uint8_t>& d, ConsoleFont& font) {
    size_t table = 0;
    bool utf8_table = false;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        font.glyph_count = (d[2] & 0x01) ? 512 : 256;
        font.bytes_per_glyph = d[3];
        if ((d[2] & 0x06) == 0) generator::fail_in(path, "the font has no Unicode table");
        table = 4 + size_t(font.glyph_count) * size_t(font.bytes_per_glyph);
        if (font.bytes_per_glyph != GLYPH_ROWS || table > d.size()) generator::fail_in(path, "not an 8x16 font");
        font.glyphs.assign(d.begin() + 4, d.begin() + long(table));
    } else if (d.size() >= 32 && le32(&d[0]) == 0x864AB572u) {
        uint32_t header = le32(&d[8]), flags = le32(&d[12]), count = le32(&d[16]);
        uint32_t size = le32(&d[20]), height = le32(&d[24]), width = le32(&d[28]);
        if (width != 8 || height != GLYPH_ROWS || size != GLYPH_ROWS) generator::fail_in(path, "not an 8x16 font");
        if ((flags & 1) == 0) generator::fail_in(path, "the font has no Unicode table");
        font.glyph_count = int(count);
        font.bytes_per_glyph = int(size);
        table = size_t(header) + size_t(count) * size;
        if (table > d.size()) generator::fail_in(path, "truncated glyph data");
        font.glyphs.assign(d.begin() + long(header), d.begin() + long(table));
        utf8_table = true;
    } else {
        generator::fail_in(path, "not a PSF console font");
    }
    // The Unicode table: per glyph a list of code points (and sequences,
    // which are skipped) ending in a terminator.
    int glyph = 0;
    bool in_sequence = false;
    size_t pos = table;
    while (pos < d.size() && glyph < font.glyph_count) {
        char32_t c = 0;
        if (!utf8_table) {
            if (pos + 1 >= d.size()) break;
            c = char32_t(d[pos] | d[pos + 1] << 8);
            pos += 2;
            if (c == 0xFFFF) {
                ++glyph;
                in_sequence = false;
                continue;
            }
            if (c == 0xFFFE) {
                in_sequence = true;
                continue;
            }
        } else {
            uint8_t lead = d[pos++];
            if (lead == 0xFF) {
                ++glyph;
                in_sequence = false;
                continue;
            }
            if (lead == 0xFE) {
                in_sequence = true;
                continue;
            }
            int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
            c = extra == 0 ? lead : char32_t(lead & (0x3F >> extra));
            for (int k = 0; k < extra && pos < d.size(); ++k) c = (c << 6) | (d[pos++] & 0x3F);
        }
        if (!in_sequence) font.glyph_of.emplace(c, glyph);
    }
}

// Shade and half-block glyphs drawn after the VGA ROM's, for fonts that
// lack them.
bool draw_block_element(char32_t c, uint8_t* rows) {
    for (int y = 0; y < GLYPH_ROWS; ++y) {
        switch (c) {
        case 0x2580: rows[y] = y < 8 ? 0xFF : 0x00; break;                               // upper half
        case 0x2584: rows[y] = y < 8 ? 0x00 : 0xFF; break;                               // lower half
        case 0x258C: rows[y] = 0xF0; break;                                              // left half
        case 0x2590: rows[y] = 0x0F; break;                                              // right half
        case 0x2591: rows[y] = (y % 4 == 0) ? 0x88 : (y % 4 == 2) ? 0x22 : 0x00; break;  // light
        case 0x2592: rows[y] = (y % 2 == 0) ? 0xAA : 0x55; break;                        // medium
        case 0x2593: rows[y] = (y % 2 == 0) ? 0xDD : 0x77; break;                        // dark
        default: return false;
        }
    }
    return true;
}

void write_font(const std::string& path, const uint8_t* font, const std::string& origin) {
    std::ostringstream out;
    out << "// Generated by vga_font_gen from " << origin
        << ".\n"
           "#include \"text/vga_font.h\"\n\n"
           "namespace mirax {\n\n"
           "const uint8_t VGA_FONT_8X16[256 * VGA_GLYPH_ROWS] = {\n";
    char buf[8];
    for (int code = 0; code < 256; ++code) {
        out << "   ";
        for (int y = 0; y < GLYPH_ROWS; ++y) {
            std::snprintf(buf, sizeof buf, " 0x%02X,", font[code * GLYPH_ROWS + y]);
            out << buf;
        }
        std::snprintf(buf, sizeof buf, "%02Xh", code);
        out << "  // " << buf << "\n";
    }
    out << "};\n\n}  // namespace mirax\n";
    generator::write_output(path, out.str());
}

}  // namespace

int main(int argc, char** argv) {
    return generator::run(argc, argv, "vga_font_gen FONT.psf.gz OUTPUT.cpp", 2, [](const generator::Arguments& args) {
        std::vector<uint8_t> data;
        if (!read_gzip(args[0].c_str(), data)) generator::fail_in(args[0], "cannot read");
        ConsoleFont font;
        parse_psf(args[0], data, font);
        auto replacement = font.glyph_of.find(0xFFFD);
        uint8_t out[256 * GLYPH_ROWS] = {};
        for (int code = 1; code < 256; ++code) {
            if (code == 0x20) continue;
            char32_t c = mirax::cp437_to_unicode(uint8_t(code));
            uint8_t* rows = &out[code * GLYPH_ROWS];
            auto found = font.glyph_of.find(c);
            if (found == font.glyph_of.end() && draw_block_element(c, rows)) continue;
            if (found == font.glyph_of.end()) found = replacement;
            if (found == font.glyph_of.end()) continue;
            std::memcpy(rows, &font.glyphs[size_t(found->second) * size_t(font.bytes_per_glyph)], GLYPH_ROWS);
        }
        write_font(args[1], out, args[0].substr(args[0].rfind('/') + 1));
    });
}
