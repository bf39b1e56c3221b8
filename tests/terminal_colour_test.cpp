// The credits' colours: escape codes only where a terminal can show them and
// the user has not asked for none.
#include <gtest/gtest.h>

#include "apps/player/terminal_colour.h"

namespace mirax {
namespace {

TEST(CreditsInColour, OnlyOnATerminalThatTakesEscapeCodes) {
    struct Case {
        bool terminal;
        const char* term;
        const char* no_color;
        bool colour;
    };
    const Case cases[] = {
        {true, "xterm-256color", nullptr, true},
        {true, "linux", "", true},  // NO_COLOR set but empty: colour stays
        {false, "xterm", nullptr, false},
        {true, "dumb", nullptr, false},
        {true, nullptr, nullptr, false},
        {true, "", nullptr, false},
        {true, "xterm", "1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(credits_in_colour(c.terminal, c.term, c.no_color), c.colour)
            << "terminal " << c.terminal << ", TERM " << (c.term ? c.term : "(unset)") << ", NO_COLOR "
            << (c.no_color ? c.no_color : "(unset)");
    }
}

}  // namespace
}  // namespace mirax
