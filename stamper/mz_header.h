// The check that decides whether an MZ executable can take the stamp: the
// stamp overwrites file bytes 10..13 and 30..80, so the header must be long
// enough, must keep no relocation entry there, and must not be the stub of a
// new-style executable whose header pointer (at 3Ch) lies inside 30..80.
//
// Freestanding: the Linux hdrstamp and the DOS hdrstamp.exe both compile it.
#pragma once

#include <stdint.h>

namespace mirax {

// MZ header fields (file offsets).
constexpr uint32_t MZ_RELOCATION_COUNT_OFFSET = 0x06;    // word: relocation entries
constexpr uint32_t MZ_HEADER_PARAGRAPHS_OFFSET = 0x08;   // word: header size / 16
constexpr uint32_t MZ_RELOCATION_TABLE_OFFSET = 0x18;    // word: first entry
constexpr uint32_t MZ_NEW_HEADER_POINTER_OFFSET = 0x3C;  // dword in new-style stubs
constexpr uint32_t MZ_RELOCATION_ENTRY_BYTES = 4;        // offset word, segment word

// The two stamped ranges: [first, end).
constexpr uint32_t ALLOC_RECORD_FIRST = 10;
constexpr uint32_t ALLOC_RECORD_END = 14;
constexpr uint32_t SIGNATURE_FIRST = 30;
constexpr uint32_t SIGNATURE_END = 81;
// The check reads the first STAMP_END bytes; the stamp writes 10..80.
constexpr uint32_t STAMP_END = SIGNATURE_END;
// Bytes a new-style signature is compared over at the header pointer.
constexpr uint32_t NEW_HEADER_PROBE_BYTES = 4;

enum class MzVerdict : uint8_t {
    Fits,
    NotMz,                // no "MZ" in bytes 0..1
    FileTooShort,         // fewer than STAMP_END bytes
    NewStyle,             // the pointer at 3Ch leads to a PE/NE/LE/LX/W3/W4 header
    HeaderTooShort,       // header paragraphs x 16 < STAMP_END
    RelocationsInTheWay,  // a relocation entry overlaps 10..13 or 30..80
};

// What the check looks at, all taken from the file by the caller:
// `head` holds the file's first min(file size, STAMP_END) bytes and
// `at_pointer` up to NEW_HEADER_PROBE_BYTES bytes read at
// new_header_pointer(head) (fewer where the file ends there).
struct MzProbe {
    const uint8_t* head = nullptr;
    uint32_t head_bytes = 0;
    uint64_t file_size = 0;
    const uint8_t* at_pointer = nullptr;
    uint32_t at_pointer_bytes = 0;
};

// The 32-bit little-endian value at 3Ch, or 0 when `head` ends before it.
uint32_t new_header_pointer(const uint8_t* head, uint32_t head_bytes);

// Checks in this order and returns the first failure: signature, file
// length, new-style header, header length, relocation entries.
[[nodiscard]] MzVerdict check_mz_header(const MzProbe& probe);

// The same check over a whole file of `size` bytes held in memory.
[[nodiscard]] MzVerdict check_mz_image(const uint8_t* image, uint64_t size);

// One short phrase per verdict, for the error line.
const char* verdict_reason(MzVerdict verdict);

}  // namespace mirax
