/*
 * Picks the directory entry to work on: the exact name if lstat finds it, otherwise the single
 * entry that differs from it only in ASCII case. The directory is listed only after lstat has
 * reported ENOENT. Each way out of the search sets either the name or the error, so a caller can
 * test either one.
 */
#include "stamper/find_target.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace mirax {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// DOS compares names without case in the ASCII letters only.
bool same_without_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (ascii_lower(*a) != ascii_lower(*b)) return false;
    }
    // At least one string has ended here, so the two are equal only if both have: "mirax.ex" does
    // not match "mirax.exe".
    return *a == *b;
}

class Directory {
public:
    explicit Directory(const char* path) : dir_(::opendir(path)) {}
    ~Directory() {
        if (dir_ != nullptr) ::closedir(dir_);
    }
    // A copy would hold the same DIR pointer, and the second destructor would close it again.
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

}  // namespace

TargetChoice choose_target(const char* directory, const char* wanted) {
    TargetChoice choice;
    const std::string exact = std::string(directory) + "/" + wanted;
    struct stat st {};
    // Any entry under the exact name is the target, whatever it is: the
    // stamp then reports a directory or a dangling link as such.
    if (::lstat(exact.c_str(), &st) == 0 || errno != ENOENT) {
        // A failure other than ENOENT, such as EACCES, also keeps the exact name, as it does not
        // prove that the entry is missing.
        choice.name = wanted;
        return choice;
    }
    Directory dir(directory);
    if (dir.get() == nullptr) {
        choice.error = std::string("no such file, and the directory cannot be listed to look for it in other cases: ") +
                       std::strerror(errno);
        return choice;
    }
    std::vector<std::string> matches;
    // readdir returns null both at the end and on failure; only errno tells them apart, and it is
    // left unchanged at the end, so it must start at 0.
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (same_without_case(entry->d_name, wanted)) matches.emplace_back(entry->d_name);
    }
    if (errno != 0) {
        choice.error = std::string("no such file, and listing the directory to look for it in other cases failed: ") +
                       std::strerror(errno);
        return choice;
    }
    if (matches.empty()) {
        choice.error = "no such file";
        return choice;
    }
    if (matches.size() > 1) {
        // readdir gives no fixed order; sorting keeps the message the same from run to run.
        std::sort(matches.begin(), matches.end());
        choice.error = "no such file, and several names differ from it only in case (";
        for (size_t i = 0; i < matches.size(); ++i) choice.error += (i > 0 ? ", " : "") + matches[i];
        choice.error += "); rename the one to stamp to " + std::string(wanted);
        return choice;
    }
    choice.name = matches.front();
    return choice;
}

}  // namespace mirax
