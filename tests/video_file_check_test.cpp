// The container check that tells a finished video from one whose end never
// reached the disk, on hand-made files at each boundary.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "apps/capture/video_file_check.h"
#include "tests/scratch_dir.h"

namespace mirax {
namespace {

namespace fs = std::filesystem;

// An MP4 box: 32-bit big-endian size, type, payload.
std::string box(const char* type, size_t payload_bytes) {
    const size_t size = 8 + payload_bytes;
    std::string b = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    return b + type + std::string(payload_bytes, '\0');
}

// An EBML header of no content, then a Segment with an 8-byte size field
// (all ones: unknown) and `payload_bytes` of content.
std::string webm(uint64_t segment_size, size_t payload_bytes, bool unknown = false) {
    std::string f = "\x1a\x45\xdf\xa3\x80\x18\x53\x80\x67\x01";
    for (int shift = 48; shift >= 0; shift -= 8) f += unknown ? char(0xFF) : char(segment_size >> shift);
    return f + std::string(payload_bytes, '\0');
}

struct ContainerCase {
    const char* name;
    const char* extension;
    std::string bytes;
    const char* error;  // "" for a complete file
};

TEST(VideoFileCheck, CompleteFilesPassAndCutOnesAreNamed) {
    const ContainerCase cases[] = {
        {"mp4 complete", ".mp4", box("ftyp", 16) + box("moov", 40) + box("mdat", 100), ""},
        {"mp4 faststart order", ".mp4", box("ftyp", 16) + box("mdat", 100) + box("moov", 40), ""},
        {"mp4 without its index", ".mp4", box("ftyp", 16) + box("mdat", 100), "no MP4 'moov' box"},
        {"mp4 cut inside a box", ".mp4", (box("ftyp", 16) + box("moov", 40)).substr(0, 50), "runs past the end"},
        {"mp4 cut inside a box header", ".mp4", box("ftyp", 16) + std::string(2, '\0'), "is cut off"},
        {"mp4 not starting with ftyp", ".mp4", box("moov", 40), "no MP4 'ftyp' box"},
        {"empty", ".mp4", "", "the file is empty"},
        {"webm complete", ".webm", webm(30, 30), ""},
        {"webm never closed", ".webm", webm(0, 30, true), "never closed"},
        {"webm cut short", ".webm", webm(30, 20), "does not end where the file ends"},
        {"webm no header", ".webm", "RIFF....", "no WebM (EBML) header"},
    };
    const ScratchDir scratch("mirax-container");
    const std::string path = scratch.at("v");
    for (const ContainerCase& c : cases) {
        std::ofstream(path, std::ios::binary) << c.bytes;
        const std::string error = video_container_error(path, c.extension);
        if (*c.error == '\0') {
            EXPECT_EQ(error, "") << c.name;
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        }
    }
}

}  // namespace
}  // namespace mirax
