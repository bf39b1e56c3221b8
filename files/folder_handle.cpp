#include "files/folder_handle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/replace_file.h"

namespace mirax {

std::string leaf_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

FolderHandle::~FolderHandle() { close(); }

int FolderHandle::open_folder_of(const std::string& path) {
    close();
    // O_PATH: the handle only names the folder, so a folder that may be
    // written but not read still gives one.
    fd_ = ::open(parent_of(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd_ < 0 ? errno : 0;
}

void FolderHandle::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void FolderHandle::remove(const std::string& path) const {
    if (fd_ >= 0) ::unlinkat(fd_, leaf_of(path).c_str(), 0);
}

int FolderHandle::rename(const std::string& from_path, const std::string& to_path) const {
    if (fd_ < 0) return EBADF;
    return ::renameat(fd_, leaf_of(from_path).c_str(), fd_, leaf_of(to_path).c_str()) == 0 ? 0 : errno;
}

}  // namespace mirax
