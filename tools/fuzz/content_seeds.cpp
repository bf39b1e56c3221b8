// Writes the intro's own content as the first seeds of the content fuzzers:
//   content_seeds tracks|text DIR
// tracks: the shipped tune (its 00h end markers cut it into the same eight
// tracks); text: the shipped advertisement without its byte 0.
#include <cstdio>
#include <cstring>
#include <string>

#include "intro/assets/tune.h"
#if __has_include("intro/assets/ad_text.h")
#include "intro/assets/ad_text.h"
#define MIRAX_HAS_AD_TEXT 1
#endif

namespace {

bool write(const std::string& path, const uint8_t* bytes, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: content_seeds tracks|text DIR\n");
        return 2;
    }
    const std::string dir = argv[2];
    bool ok = false;
    if (std::strcmp(argv[1], "tracks") == 0) {
        ok = write(dir + "/shipped-tune", mirax::TUNE, mirax::TUNE_BYTES);
    } else if (std::strcmp(argv[1], "text") == 0) {
#ifdef MIRAX_HAS_AD_TEXT
        ok = write(dir + "/shipped-text", mirax::AD_TEXT + 1, mirax::AD_TEXT_BYTES - 1);
#endif
    }
    if (!ok) std::fprintf(stderr, "content_seeds: cannot write the %s seed to %s\n", argv[1], argv[2]);
    return ok ? 0 : 1;
}
