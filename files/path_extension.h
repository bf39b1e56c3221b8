// File name extensions, which choose the format of an output file.
#pragma once

#include <cctype>
#include <string>

namespace mirax {

// The extension of the last component of `path`, dot included and in lower
// case ("" when there is none).
inline std::string lower_extension(const std::string& path) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace mirax
