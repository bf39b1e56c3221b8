// The message for an exception caught where a thread or the program would
// otherwise end by it: a failed allocation or thread start is an error like
// any other, reported and cleaned up.
#pragma once

#include <exception>
#include <new>
#include <string>

namespace mirax {

inline std::string exception_text(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return "out of memory";
    return e.what();
}

}  // namespace mirax
