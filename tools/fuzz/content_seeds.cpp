// Writes the intro's own content as the first seeds of the content fuzzers:
//   content_seeds tracks|text DIR
// tracks: the shipped tune (its 00h end markers cut it into the same eight
// tracks); text: the shipped advertisement without its byte 0.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "files/replace_file.h"
#include "intro/assets/ad_text.h"
#include "intro/assets/tune.h"

namespace {

bool write(const std::string& path, const uint8_t* bytes, size_t size) {
    return mirax::write_file_replacing(path, std::string_view(reinterpret_cast<const char*>(bytes), size)).empty();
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
        ok = write(dir + "/shipped-text", mirax::AD_TEXT + 1, mirax::AD_TEXT_BYTES - 1);
    }
    if (!ok) std::fprintf(stderr, "content_seeds: cannot write the %s seed to %s\n", argv[1], argv[2]);
    return ok ? 0 : 1;
}
