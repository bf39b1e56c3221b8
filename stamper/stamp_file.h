// Stamps an MZ executable on disk: checks the header first and leaves a
// file that fails untouched; then writes bytes 10..80 as one block in a
// single write and flushes it, so that the file ends up either fully
// stamped or as it was.
#pragma once

#include <stddef.h>
#include <sys/types.h>

#include <string>

namespace mirax {

// The writes and the flush, replaceable so that tests can make them fail.
class StampWriter {
public:
    virtual ~StampWriter() = default;
    virtual ssize_t write_at(int fd, const void* bytes, size_t count, off_t offset);
    virtual int flush(int fd);
};

struct StampResult {
    bool stamped = false;
    // Why the file was not stamped: one line without the file name.
    std::string reason;
};

StampResult stamp_file(const char* path, StampWriter& writer);

}  // namespace mirax
