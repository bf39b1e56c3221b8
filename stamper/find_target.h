// Which file the Linux hdrstamp stamps. DOS file names have no case, and a
// file copied from a DOS disk or archive arrives as MIRAX.EXE: when no entry
// is named exactly mirax.exe, the one entry whose name is mirax.exe in any
// case is taken; several such entries are refused, as any choice among them
// would be a guess.
#pragma once

#include <string>

namespace mirax {

struct TargetChoice {
    std::string name;   // the entry to stamp, relative to the directory
    std::string error;  // why none was chosen; empty when `name` is set
};

// Looks in `directory` for `wanted` (lower case ASCII).
[[nodiscard]] TargetChoice choose_target(const char* directory, const char* wanted);

}  // namespace mirax
