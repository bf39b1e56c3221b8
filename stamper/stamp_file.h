// The Linux file layer of hdrstamp: stamps an MZ executable on disk through
// the shared procedure (stamper/stamp_procedure.h) with pread, pwrite and
// fsync, after making sure that the name is a regular file.
#pragma once

#include <stddef.h>
#include <sys/types.h>

#include <string>

namespace mirax {

// The writes and the flush, replaceable so that tests can make them fail.
class StampWriter {
public:
    virtual ~StampWriter() = default;
    [[nodiscard]] virtual ssize_t write_at(int fd, const void* bytes, size_t count, off_t offset);
    [[nodiscard]] virtual int flush(int fd);
};

struct StampResult {
    bool stamped = false;
    // Why the file was not stamped: one line without the file name.
    std::string reason;
};

[[nodiscard]] StampResult stamp_file(const char* path, StampWriter& writer);

}  // namespace mirax
