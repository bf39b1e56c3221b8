// libFuzzer target: arbitrary track data played by the sequencer (see
// track_harness.h for how the input becomes a tune and what is checked).
#include <cstdio>

#include "tools/fuzz/track_harness.h"

namespace {
constexpr uint32_t TICKS_PER_INPUT = 1024;  // 128 rows
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static mirax::Pc pc;
    const std::string fault = mirax::fuzz::play_random_tune(pc, data, size, TICKS_PER_INPUT);
    if (!fault.empty()) {
        std::fprintf(stderr, "track fuzz: %s\n", fault.c_str());
        __builtin_trap();
    }
    return 0;
}
