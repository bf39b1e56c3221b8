/*
 * Turns register writes tagged with frame numbers into a stream of wait and write commands behind
 * a header. The header's room is reserved first and filled in last, as the file size and loop
 * offset are known only once the commands are out. Each wait is the distance from the running
 * sample position to an absolute sample, so the waits add up to the total in the header.
 */
#include "sound/vgm_file.h"

namespace mirax {

namespace {

// AdPlug's reader skips any wait under this many samples, so a long wait
// is never split into a piece that short.
constexpr uint64_t SHORTEST_SPLIT_WAIT = 40;
constexpr uint64_t LONGEST_WAIT = 0xFFFF;

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

void emit_wait(std::vector<uint8_t>& out, uint64_t samples) {
    while (samples > 0) {
        uint64_t n = samples;
        // The long wait gives up enough samples to leave a rest of 40: 65540 becomes 65500 and 40,
        // not 65535 and 5.
        if (n > LONGEST_WAIT) n = (n - LONGEST_WAIT < SHORTEST_SPLIT_WAIT) ? n - SHORTEST_SPLIT_WAIT : LONGEST_WAIT;
        if (n == 735) {
            out.push_back(VGM_WAIT_735);
        } else if (n == 882) {
            out.push_back(VGM_WAIT_882);
        } else if (n <= 16) {
            out.push_back(uint8_t(VGM_WAIT_SHORT + n - 1));
        } else {
            out.push_back(VGM_WAIT);
            out.push_back(uint8_t(n));
            out.push_back(uint8_t(n >> 8));
        }
        samples -= n;
    }
}

}  // namespace

VgmFile build_vgm(const std::vector<OplFrameWrite>& writes, uint32_t end_frame, uint32_t loop_frame) {
    VgmFile vgm;
    uint64_t total = sample_of_frame(end_frame, VGM_RATE_HZ);
    if (total > 0xFFFFFFFFu) {
        vgm.error = "the run is too long for a VGM file (its sample count has 32 bits)";
        return vgm;
    }
    bool looped = loop_frame != 0 && loop_frame < end_frame;
    uint64_t loop_sample = looped ? sample_of_frame(loop_frame, VGM_RATE_HZ) : 0;
    std::vector<uint8_t>& out = vgm.bytes;
    out.assign(VGM_HEADER_BYTES, 0);
    uint64_t position = 0;
    size_t loop_offset = 0;
    // Waits up to `sample`, ending one wait at the loop point on the way.
    auto advance_to = [&](uint64_t sample) {
        // Offset 0 lies inside the header, so it can stand for a loop point not yet placed. With
        // `<=` the point lands before the loop frame's own writes, which are therefore repeated on
        // every pass.
        if (looped && loop_offset == 0 && loop_sample <= sample) {
            emit_wait(out, loop_sample - position);
            position = loop_sample;
            loop_offset = out.size();
        }
        emit_wait(out, sample - position);
        position = sample;
    };
    for (const OplFrameWrite& w : writes) {
        // The writes must come in frame order: the loop ends at the first one past the end, and a
        // step backwards would wrap the unsigned wait.
        if (w.frame > end_frame) break;
        advance_to(sample_of_frame(w.frame, VGM_RATE_HZ));
        out.push_back(VGM_WRITE_YM3812);
        out.push_back(w.reg);
        out.push_back(w.value);
    }
    advance_to(total);
    out.push_back(VGM_END);
    if (out.size() > 0xFFFFFFFFu) {
        vgm.error = "the run has too many register writes for a VGM file";
        out.clear();
        return vgm;
    }
    out[0] = 'V';
    out[1] = 'g';
    out[2] = 'm';
    out[3] = ' ';
    put32(out, 0x04, uint32_t(out.size() - 4));
    put32(out, 0x08, VGM_VERSION);
    put32(out, 0x18, uint32_t(total));
    if (looped) {
        put32(out, 0x1C, uint32_t(loop_offset - 0x1C));
        put32(out, 0x20, uint32_t(total - loop_sample));
    }
    put32(out, 0x34, VGM_HEADER_BYTES - 0x34);
    put32(out, 0x50, YM3812_CLOCK_HZ);
    put32(out, 0x5C, 0);
    return vgm;
}

}  // namespace mirax
