// The window's key queue: every press reaches port 60h for at least one read
// before the codes after it, however quickly they came.
#include <gtest/gtest.h>

#include "apps/player/key_queue.h"

namespace mirax {
namespace {

// One frame as the intro sees it: the keys delivered, then one read of 60h.
uint8_t frame(KeyQueue& keys, Pc& pc) {
    keys.deliver(pc);
    return pc.in(0x60);
}

TEST(KeyQueue, ATapWithinOneFrameIsSeenAsAPress) {
    Pc pc;
    KeyQueue keys;
    keys.push(ESC_MAKE_CODE);
    keys.push(ESC_MAKE_CODE | SCAN_BREAK_BIT);
    EXPECT_EQ(frame(keys, pc), ESC_MAKE_CODE);
    EXPECT_EQ(frame(keys, pc), ESC_MAKE_CODE | SCAN_BREAK_BIT);

    // Two taps and a stray release: each press read once, in order.
    keys.push(0x1E);
    keys.push(0x9E);
    keys.push(0x30);
    keys.push(0xB0);
    keys.push(0xAA);
    EXPECT_EQ(frame(keys, pc), 0x1E);
    EXPECT_EQ(frame(keys, pc), 0x30);
    EXPECT_EQ(frame(keys, pc), 0xAA);
}

TEST(KeyQueue, APressWaitsForARead) {
    Pc pc;
    KeyQueue keys;
    keys.push(ESC_MAKE_CODE);
    keys.push(ESC_MAKE_CODE | SCAN_BREAK_BIT);
    keys.deliver(pc);
    keys.deliver(pc);  // no read in between: the press stays
    EXPECT_EQ(pc.in(0x60), ESC_MAKE_CODE);
    keys.deliver(pc);
    EXPECT_EQ(pc.in(0x60), ESC_MAKE_CODE | SCAN_BREAK_BIT);
}

// Keys typed far faster than one a frame fill the keyboard's buffer and the
// rest are lost, so an Esc typed after them is read within a few frames.
TEST(KeyQueue, KeysBeyondTheKeyboardBufferAreLost) {
    Pc pc;
    KeyQueue keys;
    for (int tap = 0; tap < 600; ++tap) {
        keys.push(0x1E);
        keys.push(0x9E);
    }
    int presses = 0;
    for (int f = 0; f < 600; ++f) presses += frame(keys, pc) == 0x1E;
    EXPECT_EQ(presses, int(KEYBOARD_BUFFER_CODES / 2));
    keys.push(ESC_MAKE_CODE);
    EXPECT_EQ(frame(keys, pc), ESC_MAKE_CODE);
}

TEST(KeyQueue, ClosingTheWindowIsEscAndStays) {
    Pc pc;
    KeyQueue keys;
    keys.push(0x1E);
    keys.close();
    EXPECT_EQ(frame(keys, pc), ESC_MAKE_CODE);
    keys.push(ESC_MAKE_CODE | SCAN_BREAK_BIT);
    EXPECT_EQ(frame(keys, pc), ESC_MAKE_CODE);
}

}  // namespace
}  // namespace mirax
