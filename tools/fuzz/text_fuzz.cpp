// libFuzzer target: arbitrary advertisement blocks typed and melted (see
// text_harness.h for how the input becomes a block and what is checked).
#include <cstdio>

#include "tools/fuzz/text_harness.h"

namespace {
constexpr uint32_t MAX_FRAMES_PER_INPUT = 200000;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static mirax::fuzz::TextBench bench;
    const std::string fault = mirax::fuzz::type_random_text(bench, data, size, MAX_FRAMES_PER_INPUT);
    if (!fault.empty()) {
        std::fprintf(stderr, "text fuzz: %s\n", fault.c_str());
        __builtin_trap();
    }
    return 0;
}
