// The keyboard's set-1 codes for the USB usage ids that the window (SDL)
// and the page (through its KeyboardEvent.code names) hand over.
#include <gtest/gtest.h>

#include "intro/core/hardware.h"
#include "pc/scan_codes.h"

namespace mirax {
namespace {

TEST(ScanCodes, UsagesGiveTheMakeCodesTheIntroAndTheWindowRelyOn) {
    struct Case {
        int usage;
        uint8_t set1;
        const char* key;
    };
    const Case cases[] = {
        {41, ESC_MAKE_CODE, "Esc, which ends the intro"},
        {226, ALT_MAKE_CODE, "left Alt, which the window's Alt+Enter takes back"},
        {230, ALT_MAKE_CODE, "right Alt, the same code"},
        {4, 0x1E, "A"},
        {39, 0x0B, "0, after 9"},
        {82, 0x48, "cursor up, the byte after E0h"},
        {88, 0x1C, "keypad Enter, Enter's code after E0h"},
        {84, 0x35, "keypad /, /'s code after E0h"},
        {0, 0, "no key"},
        {231, 0, "right GUI, which has no one-byte code"},
    };
    for (const Case& c : cases) EXPECT_EQ(usb_usage_to_set1(c.usage), c.set1) << c.key;
}

}  // namespace
}  // namespace mirax
