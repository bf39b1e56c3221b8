// How the asset generators put their output in place: the whole text is
// written under a temporary name beside the target and renamed over it, so a
// failed run never leaves a half-written data file for the build to compile.
#pragma once

#include <cstdio>
#include <string>

namespace mirax {

// Returns false (and leaves `path` as it was) when the file cannot be written.
inline bool replace_generated_file(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".part";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace mirax
