#include "stamper/mz_header.h"

namespace mirax {
namespace {

uint32_t word_at(const uint8_t* bytes, uint32_t offset) {
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8;
}

// [first, end) and [range_first, range_end) share a byte.
bool overlaps(uint32_t first, uint32_t end, uint32_t range_first, uint32_t range_end) {
    return first < range_end && range_first < end;
}

// Signatures of the headers a new-style stub points to: Windows PE, 16-bit
// NE, linear LE/LX, and the W3/W4 driver collections. Only the two letters
// are compared for the short ones; PE needs its two zero bytes too.
bool is_new_style_signature(const uint8_t* bytes, uint32_t count) {
    if (count < 2) return false;
    const uint8_t a = bytes[0];
    const uint8_t b = bytes[1];
    if (a == 'P' && b == 'E') return count >= 4 && bytes[2] == 0 && bytes[3] == 0;
    return (a == 'N' && b == 'E') || (a == 'L' && b == 'E') || (a == 'L' && b == 'X') ||
           (a == 'W' && (b == '3' || b == '4'));
}

}  // namespace

uint32_t new_header_pointer(const uint8_t* head, uint32_t head_bytes) {
    if (head_bytes < MZ_NEW_HEADER_POINTER_OFFSET + 4) return 0;
    return word_at(head, MZ_NEW_HEADER_POINTER_OFFSET) | word_at(head, MZ_NEW_HEADER_POINTER_OFFSET + 2) << 16;
}

MzVerdict check_mz_header(const MzProbe& probe) {
    const uint8_t* head = probe.head;
    if (probe.head_bytes < 2 || head[0] != 'M' || head[1] != 'Z') return MzVerdict::NotMz;
    if (probe.file_size < STAMP_END || probe.head_bytes < STAMP_END) return MzVerdict::FileTooShort;
    // Loaders of new-style files read the pointer whatever the relocation
    // table offset says (the old "table at 40h or beyond" hint is not
    // required by them), so the signature it leads to decides alone.
    if (is_new_style_signature(probe.at_pointer, probe.at_pointer_bytes)) return MzVerdict::NewStyle;
    if (word_at(head, MZ_HEADER_PARAGRAPHS_OFFSET) * 16 < STAMP_END) return MzVerdict::HeaderTooShort;

    // Entries are 4 bytes each from the table offset; with 16-bit fields
    // the table ends before 4 * 65535 + 65535, far inside 32 bits.
    const uint32_t count = word_at(head, MZ_RELOCATION_COUNT_OFFSET);
    if (count > 0) {
        const uint32_t table_first = word_at(head, MZ_RELOCATION_TABLE_OFFSET);
        const uint32_t table_end = table_first + count * MZ_RELOCATION_ENTRY_BYTES;
        if (overlaps(table_first, table_end, ALLOC_RECORD_FIRST, ALLOC_RECORD_END) ||
            overlaps(table_first, table_end, SIGNATURE_FIRST, SIGNATURE_END)) {
            return MzVerdict::RelocationsInTheWay;
        }
    }
    return MzVerdict::Fits;
}

MzVerdict check_mz_image(const uint8_t* image, uint64_t size) {
    MzProbe probe;
    probe.head = image;
    probe.head_bytes = size < STAMP_END ? static_cast<uint32_t>(size) : STAMP_END;
    probe.file_size = size;
    const uint32_t pointer = new_header_pointer(probe.head, probe.head_bytes);
    if (pointer < size) {
        const uint64_t available = size - pointer;
        probe.at_pointer = image + pointer;
        probe.at_pointer_bytes =
            available < NEW_HEADER_PROBE_BYTES ? static_cast<uint32_t>(available) : NEW_HEADER_PROBE_BYTES;
    }
    return check_mz_header(probe);
}

const char* verdict_reason(MzVerdict verdict) {
    switch (verdict) {
    case MzVerdict::Fits: return "fits the stamp";
    case MzVerdict::NotMz: return "not an MZ executable (no \"MZ\" signature)";
    case MzVerdict::FileTooShort: return "too short: the stamp needs a file of at least 81 bytes";
    case MzVerdict::HeaderTooShort:
        return "MZ header too short: the stamp needs a header of at least 81 bytes (6 paragraphs)";
    case MzVerdict::NewStyle:
        return "new-style executable: the header pointer at offset 60 leads to a further header "
               "that the stamp would destroy";
    case MzVerdict::RelocationsInTheWay:
        return "relocation entries lie in bytes 10..13 or 30..80, which the stamp overwrites";
    }
    return "unknown verdict";
}

}  // namespace mirax
