/*
 * Judges a file by its framing alone, reading sizes and IDs but no picture or sound data. The MP4
 * side hops from box header to box header until the sizes add up to the file's length. The WebM
 * side reads just two elements, the header and the segment right behind it, through a shared
 * reader of variable-length integers. The first mismatch met is returned as text.
 */
#include "apps/capture/video_file_check.h"

#include <stdint.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace mirax {

namespace {

// Lets the handle close itself on every return path of the check.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool read_at(std::FILE* f, uint64_t offset, uint8_t* bytes, size_t count) {
    return fseeko(f, off_t(offset), SEEK_SET) == 0 && std::fread(bytes, 1, count, f) == count;
}

uint64_t big_endian(const uint8_t* bytes, int count) {
    uint64_t v = 0;
    for (int i = 0; i < count; ++i) v = v << 8 | bytes[i];
    return v;
}

std::string mp4_error(std::FILE* f, uint64_t file_size) {
    bool moov = false;
    uint64_t at = 0;
    for (int index = 0; at < file_size; ++index) {
        uint8_t head[16];
        if (file_size - at < 8 || !read_at(f, at, head, 8)) return "an MP4 box is cut off";
        uint64_t size = big_endian(head, 4);
        // A 32-bit size of 1 means that the real size follows the type as 64 bits, which makes the
        // header 16 bytes long.
        if (size == 1) {
            if (file_size - at < 16 || !read_at(f, at + 8, head + 8, 8)) return "an MP4 box is cut off";
            size = big_endian(head + 8, 8);
        } else if (size == 0) {
            size = file_size - at;  // to the end of the file
        }
        // The minimum of 8 keeps the walk moving forward, and comparing with the bytes that remain
        // avoids the overflow that adding a huge size to `at` could cause.
        if (size < 8 || size > file_size - at) return "an MP4 box runs past the end of the file";
        if (index == 0 && std::memcmp(head + 4, "ftyp", 4) != 0) return "no MP4 'ftyp' box at the start";
        if (std::memcmp(head + 4, "moov", 4) == 0) moov = true;
        at += size;
    }
    return moov ? std::string() : "no MP4 'moov' box (the index is missing)";
}

// An EBML element: its ID and the size of its data, with the size's
// "unknown" value (all ones) reported as such.
struct EbmlElement {
    uint64_t data_at = 0;
    uint64_t size = 0;
    uint32_t id = 0;
    bool unknown_size = false;
};

// The leading zero bits of the first byte give the length, and the first 1 bit is the marker.
// Bytes 42 86 (hex) are two long: 0x4286 with the marker kept, 0x0286 = 646 without. A zero first
// byte is refused, which also bounds the length at 8.
bool read_vint(std::FILE* f, uint64_t at, bool keep_marker, uint64_t& value, int& length, bool& all_ones) {
    uint8_t first = 0;
    if (!read_at(f, at, &first, 1) || first == 0) return false;
    length = 1;
    while (!(first & (0x80 >> (length - 1)))) ++length;
    uint8_t rest[8] = {};
    if (length > 1 && !read_at(f, at + 1, rest, size_t(length - 1))) return false;
    value = keep_marker ? first : (first & (0xFF >> length));
    all_ones = (first | (0xFF << (8 - length))) == 0xFF;
    for (int i = 0; i < length - 1; ++i) {
        value = value << 8 | rest[i];
        all_ones = all_ones && rest[i] == 0xFF;
    }
    return true;
}

bool read_element(std::FILE* f, uint64_t at, EbmlElement& e) {
    uint64_t id = 0;
    int id_length = 0;
    int size_length = 0;
    bool ones = false;
    // IDs keep their marker bit, as the constants they are compared with do; more than 4 bytes
    // would not fit `e.id`.
    if (!read_vint(f, at, true, id, id_length, ones) || id_length > 4) return false;
    if (!read_vint(f, at + uint64_t(id_length), false, e.size, size_length, e.unknown_size)) return false;
    e.id = uint32_t(id);
    e.data_at = at + uint64_t(id_length + size_length);
    return true;
}

[[nodiscard]] std::string webm_error(std::FILE* f, uint64_t file_size) {
    constexpr uint32_t EBML_ID = 0x1A45DFA3;
    constexpr uint32_t SEGMENT_ID = 0x18538067;
    EbmlElement header;
    if (!read_element(f, 0, header) || header.id != EBML_ID || header.unknown_size) return "no WebM (EBML) header";
    EbmlElement segment;
    // The segment must follow the header's data directly; any other element between them is an
    // error.
    const uint64_t segment_at = header.data_at + header.size;
    if (segment_at >= file_size || !read_element(f, segment_at, segment) || segment.id != SEGMENT_ID) {
        return "no WebM segment after the header";
    }
    if (segment.unknown_size) return "the WebM segment was never closed (its size is unknown)";
    if (segment.data_at + segment.size != file_size) return "the WebM segment does not end where the file ends";
    return {};
}

}  // namespace

std::string video_container_error(const std::string& path, const std::string& extension) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return std::string("cannot read it back: ") + std::strerror(errno);
    if (fseeko(f.get(), 0, SEEK_END) != 0) return std::string("cannot read it back: ") + std::strerror(errno);
    const off_t size = ftello(f.get());
    if (size <= 0) return "the file is empty";
    // An extension other than ".mp4" is checked as WebM.
    return extension == ".mp4" ? mp4_error(f.get(), uint64_t(size)) : webm_error(f.get(), uint64_t(size));
}

}  // namespace mirax
