// A folder held open by its handle, so that the names a run made in it can
// still be removed or renamed after someone renamed or moved the folder:
// its path then leads elsewhere, or nowhere, while the handle still leads
// to the folder itself.
#pragma once

#include <string>

namespace mirax {

// The last component of `path` ("x" for "d/x" and "/x").
std::string leaf_of(const std::string& path);

class FolderHandle {
public:
    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // Takes a handle on the folder that holds `path` (which need not exist
    // yet); returns 0 or the errno.
    [[nodiscard]] int open_folder_of(const std::string& path);
    void close();
    bool is_open() const { return fd_ >= 0; }
    // The handle (-1 when not open), for the clean-up a signal runs.
    int fd() const { return fd_; }
    // Removes the entry of that folder named as the last component of
    // `path`, if it is there.
    void remove(const std::string& path) const;
    // Renames one entry of the folder over another, named as remove()
    // names them; returns 0 or the errno.
    [[nodiscard]] int rename(const std::string& from_path, const std::string& to_path) const;

private:
    int fd_ = -1;
};

}  // namespace mirax
