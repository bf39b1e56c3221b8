// The keyboard as the controller hands it on: every byte, press or release,
// reaches port 60h for at least one read before the codes after it, however
// quickly they came; and the window's queue around it.
#include <gtest/gtest.h>

#include "apps/player/key_queue.h"
#include "pc/keyboard_queue.h"
#include "pc/scan_codes.h"

namespace mirax {
namespace {

// One frame as the intro sees it: the keys delivered, then one read of 60h.
template <class Keys>
uint8_t frame(Keys& keys, Pc& pc) {
    keys.deliver(pc);
    return pc.in(0x60);
}

TEST(KeyboardQueue, EachByteIsReadOnceInOrderHoweverQuicklyItCame) {
    Pc pc;
    KeyboardQueue keys;
    // Two taps and a stray release within one frame.
    for (uint8_t code : {0x1E, 0x9E, 0x30, 0xB0, 0xAA}) keys.push(code);
    for (uint8_t code : {0x1E, 0x9E, 0x30, 0xB0, 0xAA}) EXPECT_EQ(frame(keys, pc), code);
    EXPECT_EQ(frame(keys, pc), 0xAA) << "the port keeps its last byte";
}

TEST(KeyboardQueue, AByteWaitsForARead) {
    Pc pc;
    KeyboardQueue keys;
    keys.push(ESC_MAKE_CODE | SCAN_BREAK_BIT);
    keys.push(ESC_MAKE_CODE);
    keys.deliver(pc);
    keys.deliver(pc);  // no read in between: the release stays
    EXPECT_EQ(pc.in(0x60), ESC_MAKE_CODE | SCAN_BREAK_BIT);
    EXPECT_EQ(keys.waiting(), 1u);
    EXPECT_EQ(frame(keys, pc), ESC_MAKE_CODE);
}

// Keys typed far faster than one a frame fill the keyboard's buffer and the
// rest are lost, so an Esc typed after them is read within a few frames.
TEST(KeyboardQueue, KeysBeyondTheKeyboardBufferAreLost) {
    Pc pc;
    KeyboardQueue keys;
    int kept = 0;
    for (int tap = 0; tap < 600; ++tap) kept += keys.push(0x1E) + keys.push(0x9E);
    EXPECT_EQ(kept, int(KEYBOARD_BUFFER_CODES));
    int presses = 0;
    for (int f = 0; f < 600; ++f) presses += frame(keys, pc) == 0x1E;
    EXPECT_EQ(presses, int(KEYBOARD_BUFFER_CODES / 2));
    keys.push(ESC_MAKE_CODE);
    EXPECT_EQ(frame(keys, pc), ESC_MAKE_CODE);
}

// The page's end control: the keys waiting go, and its Esc goes in at once,
// even over a byte not yet read.
TEST(KeyboardQueue, ClearingLetsTheNextKeyInAtOnce) {
    Pc pc;
    KeyboardQueue keys;
    for (uint8_t code : {0x1E, 0x9E, 0x30}) keys.push(code);
    keys.deliver(pc);
    keys.clear();
    keys.push(ESC_MAKE_CODE);
    keys.deliver(pc);
    EXPECT_EQ(pc.in(0x60), ESC_MAKE_CODE);
    EXPECT_EQ(keys.waiting(), 0u);
}

// The window's Alt+Enter: the Alt press is taken back only while it still
// waits, never once it is in the port or behind another code.
TEST(KeyboardQueue, OnlyTheLastCodeStillWaitingIsTakenBack) {
    Pc pc;
    KeyboardQueue keys;
    keys.push(ALT_MAKE_CODE);
    EXPECT_TRUE(keys.take_back(ALT_MAKE_CODE));
    EXPECT_EQ(keys.waiting(), 0u);
    keys.push(ALT_MAKE_CODE);
    keys.push(0x1E);
    EXPECT_FALSE(keys.take_back(ALT_MAKE_CODE)) << "behind another code";
    EXPECT_EQ(frame(keys, pc), ALT_MAKE_CODE);
    EXPECT_EQ(frame(keys, pc), 0x1E);
    EXPECT_FALSE(keys.take_back(0x1E)) << "already in the port";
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
