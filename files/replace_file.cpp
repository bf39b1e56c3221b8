#include "files/replace_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mirax {

std::string temporary_name_for(const std::string& path) {
    return path + ".tmp" + std::to_string(long(getpid()));
}

std::string commit_temporary(const std::string& temporary, const std::string& path) {
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::string e = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return e;
    }
    return {};
}

std::string write_file_replacing(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string temporary = temporary_name_for(path);
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return "cannot write " + path + ": " + std::strerror(errno);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int saved = errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        std::remove(temporary.c_str());
        return "cannot write " + path + ": " + std::strerror(saved);
    }
    return commit_temporary(temporary, path);
}

}  // namespace mirax
