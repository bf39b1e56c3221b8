// mirax-include-check: holds every `#include "..."` of the source tree
// against the rooms table of docs/architecture.md, the one place that says
// which room may include which.
//
//   mirax-include-check SOURCE_ROOT
//
// The table is every Markdown table of that file with an `includes` column:
// its first cell names the room's folder (`sound/`), the includes cell the
// folders of the rooms it may include and the headers it takes from the
// include path by bare name (`platform_seam.h`). A file belongs to the room
// of the longest folder that holds it. Reported, one line each:
//   - a file in a folder of no room;
//   - an include of a room the file's room may not include, or of a file
//     of no room, or a bare name neither beside the file nor listed;
//   - an allowance that no file of the room uses, so that the table lists
//     the includes the code has and no more.
// Exit 0 when all is in order, 1 with the findings, 2 when the table
// cannot be read.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* TABLE_FILE = "docs/architecture.md";

struct Room {
    std::string folder;              // "sound/"
    std::set<std::string> includes;  // "files/", "intro/core/", "platform_seam.h"
    std::set<std::string> used;      // the allowances some file of the room uses
};

std::string trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    size_t at = line.find('|');
    while (at != std::string::npos) {
        const size_t next = line.find('|', at + 1);
        if (next == std::string::npos) break;
        out.push_back(trim(line.substr(at + 1, next - at - 1)));
        at = next;
    }
    return out;
}

// The `code spans` of a cell.
std::vector<std::string> spans(const std::string& cell) {
    std::vector<std::string> out;
    size_t at = cell.find('`');
    while (at != std::string::npos) {
        const size_t end = cell.find('`', at + 1);
        if (end == std::string::npos) break;
        out.push_back(cell.substr(at + 1, end - at - 1));
        at = cell.find('`', end + 1);
    }
    return out;
}

// Reads the rooms; returns "" or what is wrong with the table.
std::string read_rooms(const fs::path& file, std::vector<Room>& rooms) {
    std::ifstream in(file);
    if (!in) return "cannot read " + file.string();
    std::string line;
    int includes_column = -1;
    bool separator_seen = false;
    int line_number = 0;
    while (std::getline(in, line)) {
        ++line_number;
        const std::string where = file.string() + ":" + std::to_string(line_number) + ": ";
        if (trim(line).rfind('|', 0) != 0) {
            includes_column = -1;
            continue;
        }
        const std::vector<std::string> row = cells(line);
        if (includes_column < 0) {
            const auto it = std::find(row.begin(), row.end(), "includes");
            if (it != row.end()) includes_column = int(it - row.begin());
            separator_seen = false;
            continue;
        }
        if (!separator_seen) {
            separator_seen = true;
            continue;
        }
        if (int(row.size()) <= includes_column) return where + "the row has no includes cell";
        std::vector<std::string> folder = spans(row[0]);
        if (folder.empty() || folder[0].empty() || folder[0].back() != '/')
            return where + "the first cell names no folder (`name/`)";
        for (const Room& r : rooms)
            if (r.folder == folder[0]) return where + "the room " + folder[0] + " is listed twice";
        Room room;
        room.folder = folder[0];
        for (const std::string& s : spans(row[size_t(includes_column)])) room.includes.insert(s);
        rooms.push_back(room);
    }
    if (rooms.empty()) return file.string() + ": no table with an includes column";
    for (const Room& r : rooms) {
        for (const std::string& s : r.includes) {
            if (s.back() != '/') continue;
            const bool known =
                std::any_of(rooms.begin(), rooms.end(), [&](const Room& other) { return other.folder == s; });
            if (!known) return file.string() + ": " + r.folder + " may include " + s + ", which is no room";
        }
    }
    return "";
}

// The room of the longest folder holding `path` (relative, with '/'), or
// nullptr.
Room* room_of(std::vector<Room>& rooms, const std::string& path) {
    Room* best = nullptr;
    for (Room& r : rooms) {
        if (path.rfind(r.folder, 0) == 0 && (!best || r.folder.size() > best->folder.size())) best = &r;
    }
    return best;
}

bool source_file(const fs::path& p) {
    static const std::set<std::string> extensions = {".c", ".cc", ".cpp", ".h", ".hpp", ".inc"};
    return extensions.count(p.extension().string()) != 0;
}

// Folders that hold no source of the project: version control, build
// trees, node packages.
bool skipped(const fs::path& dir, bool top_level) {
    const std::string name = dir.filename().string();
    return name.empty() || name[0] == '.' || name == "node_modules" ||
           (top_level && (name.rfind("build", 0) == 0 || name == "out"));
}

// The name between the quotes of an `#include "..."` line, or "".
std::string quoted_include(const std::string& line) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return "";
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
    const size_t open = line.find_first_not_of(" \t", at + 7);
    if (open == std::string::npos || line[open] != '"') return "";
    const size_t close = line.find('"', open + 1);
    return close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
}

void check_file(const fs::path& root, const std::string& rel, Room& room, std::vector<Room>& rooms,
                std::vector<std::string>& findings) {
    std::ifstream in(root / rel);
    std::string line;
    int line_number = 0;
    const fs::path dir = (root / rel).parent_path();
    while (std::getline(in, line)) {
        ++line_number;
        const std::string name = quoted_include(line);
        if (name.empty()) continue;
        const std::string where = rel + ":" + std::to_string(line_number) + ": includes \"" + name + "\"";
        if (name.find('/') == std::string::npos) {
            if (fs::exists(dir / name)) continue;  // beside the file
            if (room.includes.count(name)) {
                room.used.insert(name);
                continue;
            }
            findings.push_back(where + ", neither beside it nor listed for " + room.folder);
            continue;
        }
        Room* target = room_of(rooms, name);
        if (!target && fs::exists(dir / name)) {
            // A path from the file's own folder.
            target = room_of(
                rooms, fs::relative(fs::weakly_canonical(dir / name), fs::weakly_canonical(root)).generic_string());
        }
        if (!target) {
            findings.push_back(where + ", a file of no room");
        } else if (target != &room) {
            if (room.includes.count(target->folder)) {
                room.used.insert(target->folder);
            } else {
                findings.push_back(where + ": " + room.folder + " may not include " + target->folder);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mirax-include-check SOURCE_ROOT\n");
        return 2;
    }
    const fs::path root = argv[1];
    std::vector<Room> rooms;
    const std::string error = read_rooms(root / TABLE_FILE, rooms);
    if (!error.empty()) {
        std::fprintf(stderr, "mirax-include-check: %s\n", error.c_str());
        return 2;
    }
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_directory() && skipped(it->path(), it.depth() == 0)) {
            it.disable_recursion_pending();
        } else if (it->is_regular_file() && source_file(it->path())) {
            files.push_back(fs::relative(it->path(), root).generic_string());
        }
    }
    if (ec) {
        std::fprintf(stderr, "mirax-include-check: cannot walk %s: %s\n", root.c_str(), ec.message().c_str());
        return 2;
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> findings;
    for (const std::string& rel : files) {
        Room* room = room_of(rooms, rel);
        if (!room) {
            findings.push_back(rel + ": in no room of " + TABLE_FILE);
            continue;
        }
        check_file(root, rel, *room, rooms, findings);
    }
    for (const Room& r : rooms) {
        for (const std::string& s : r.includes) {
            if (!r.used.count(s))
                findings.push_back(std::string(TABLE_FILE) + ": " + r.folder + " may include " + s +
                                   ", but none of its files does");
        }
    }
    for (const std::string& f : findings) std::printf("%s\n", f.c_str());
    if (findings.empty()) return 0;
    std::printf("%zu findings against the rooms table of %s\n", findings.size(), TABLE_FILE);
    return 1;
}
