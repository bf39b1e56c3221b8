// libFuzzer target for the header check and the stamp. Each input is a
// whole file: the verdict is compared with a plain byte-by-byte reading of
// the rules, and the file itself (a memfd) is stamped through the same path
// hdrstamp takes: a refused file must come back unchanged with the
// verdict's reason, an accepted one stamped exactly, and stamping again must
// change nothing.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "stamper/mz_header.h"
#include "stamper/stamp_file.h"
#include "stamper/stamp_image.h"

namespace {

using mirax::MzVerdict;

uint32_t word(const uint8_t* data, size_t offset) { return data[offset] | data[offset + 1] << 8; }

bool stamped_byte(uint64_t offset) { return (offset >= 10 && offset <= 13) || (offset >= 30 && offset <= 80); }

// The rules read as plainly as possible, entry by entry and byte by byte.
MzVerdict reference_verdict(const uint8_t* data, size_t size) {
    if (size < 2 || data[0] != 'M' || data[1] != 'Z') return MzVerdict::NotMz;
    if (size < 81) return MzVerdict::FileTooShort;
    const uint64_t pointer = word(data, 60) | static_cast<uint64_t>(word(data, 62)) << 16;
    if (pointer + 2 <= size) {
        const uint8_t* s = data + pointer;
        const bool two = (s[0] == 'N' && s[1] == 'E') || (s[0] == 'L' && s[1] == 'E') || (s[0] == 'L' && s[1] == 'X') ||
                         (s[0] == 'W' && (s[1] == '3' || s[1] == '4'));
        const bool pe = pointer + 4 <= size && std::memcmp(s, "PE\0\0", 4) == 0;
        if (two || pe) return MzVerdict::NewStyle;
    }
    if (word(data, 8) * 16 < 81) return MzVerdict::HeaderTooShort;
    const uint64_t table = word(data, 24);
    for (uint64_t i = 0; i < word(data, 6); ++i) {
        const uint64_t entry = table + 4 * i;
        if (entry > 80) break;
        for (uint64_t b = entry; b < entry + 4; ++b) {
            if (stamped_byte(b)) return MzVerdict::RelocationsInTheWay;
        }
    }
    return MzVerdict::Fits;
}

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "stamper fuzz: %s\n", what);
        __builtin_trap();
    }
}

std::vector<uint8_t> read_back(int fd) {
    std::vector<uint8_t> bytes(static_cast<size_t>(lseek(fd, 0, SEEK_END)));
    require(pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()), "read back");
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> original(data, data + size);
    const MzVerdict verdict = mirax::check_mz_image(original.data(), original.size());
    require(verdict == reference_verdict(data, size), "verdict differs from the plain reading");

    std::vector<uint8_t> expected = original;
    if (verdict == MzVerdict::Fits) {
        std::memcpy(expected.data() + 10, "\xEA\x13\xEA\x15", 4);
        std::memcpy(expected.data() + 30, "MIRAX.EXE by Kael Morro/Quiet Assembly*Greetz, IRC\x1A", 51);
        std::vector<uint8_t> in_memory = original;
        mirax::stamp_image(in_memory.data());
        require(in_memory == expected, "in-memory stamp differs");
    }

    const int fd = memfd_create("mirax.exe", MFD_CLOEXEC);
    require(fd >= 0, "memfd_create");
    require(write(fd, original.data(), original.size()) == static_cast<ssize_t>(original.size()), "write input");
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    mirax::StampWriter writer;
    for (int pass = 0; pass < (verdict == MzVerdict::Fits ? 2 : 1); ++pass) {
        const mirax::StampResult result = mirax::stamp_file(path.c_str(), writer);
        require(result.stamped == (verdict == MzVerdict::Fits), "file verdict differs");
        if (!result.stamped) require(result.reason == mirax::verdict_reason(verdict), "reason differs");
        require(read_back(fd) == expected, "file bytes differ");
    }
    close(fd);
    return 0;
}
