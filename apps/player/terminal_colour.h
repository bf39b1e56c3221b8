// Whether the credits go out with the text screen's colours as ANSI escape
// codes: only to a terminal that can show them, and not when the user has
// asked for none.
#pragma once

#include <cstring>

namespace mirax {

// `term` and `no_color` are the values of TERM and NO_COLOR (null when
// unset). A terminal without TERM, or with TERM=dumb, takes no escape
// codes; NO_COLOR set to anything but "" turns colour off.
inline bool credits_in_colour(bool is_terminal, const char* term, const char* no_color) {
    if (!is_terminal || (no_color && *no_color)) return false;
    return term && *term && std::strcmp(term, "dumb") != 0;
}

}  // namespace mirax
