// The credits generator refuses malformed sources with file:line messages
// and leaves no output behind.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scratch_dir.h"

namespace mirax {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> source_lines() {
    // A file that cannot be opened gives an empty list, which the size check in the test catches.
    std::ifstream in(std::string(MIRAX_SOURCE_DIR) + "/intro/assets/exit_screen.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Line number (1-based) of the n-th line that starts with `prefix`.
size_t find_line(const std::vector<std::string>& lines, const std::string& prefix, int n = 1) {
    for (size_t i = 0; i < lines.size(); ++i) {
        // The counter goes down only on lines that match, because && skips the decrement on the
        // others. A result of 0 means there is no such line.
        if (lines[i].rfind(prefix, 0) == 0 && --n == 0) return i + 1;
    }
    return 0;
}

struct Broken {
    const char* name;
    // Changes the source; returns the line the message must name.
    size_t (*edit)(std::vector<std::string>& lines);
    // A part of the expected message, enough to tell this refusal from the others.
    const char* message;
};

const Broken BROKEN[] = {
    {"ShortRow",
     [](std::vector<std::string>& l) {
         // Edits use 1-based line numbers, as the messages do, hence n - 1 as the index. This is
         // the third row under the heading, one cell short.
         size_t n = find_line(l, "text") + 3;
         l[n - 1] = "|" + std::string(79, ' ') + "|";
         return n;
     },
     "80 cells"},
    {"CharacterOutsideCodePage",
     [](std::vector<std::string>& l) {
         // The euro sign and 79 spaces make 80 characters, so the width is right and only the
         // character is at fault, although it takes three bytes in UTF-8.
         size_t n = find_line(l, "text") + 14;
         l[n - 1] = "|\u20AC" + std::string(79, ' ') + "|";
         return n;
     },
     "code page 437"},
    {"UnknownAttributeKey",
     [](std::vector<std::string>& l) {
         size_t n = find_line(l, "attributes") + 1;
         l[n - 1] = "|" + std::string(79, '.') + "Q|";
         return n;
     },
     "legend"},
    {"MissingRow",
     [](std::vector<std::string>& l) {
         size_t n = find_line(l, "attributes");
         l.erase(l.begin() + long(n) - 3);  // the last text row
         return n - 1;
     },
     "25 rows"},
    {"NoFrame",
     [](std::vector<std::string>& l) {
         size_t n = find_line(l, "text") + 1;
         l[n - 1].pop_back();
         return n;
     },
     "'|'"},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Broken& c, std::ostream* os) { *os << c.name; }

class ExitScreenGen : public ::testing::TestWithParam<Broken> {};

TEST_P(ExitScreenGen, RejectsWithFileAndLine) {
    std::vector<std::string> lines = source_lines();
    // The edits index into the list without checks, so an unread or cut-off source must stop the
    // test here.
    ASSERT_GT(lines.size(), 50u);
    size_t line = GetParam().edit(lines);
    // The case name keeps the directories of the different cases apart.
    const ScratchDir scratch(std::string("exit-screen-gen-") + GetParam().name);
    const fs::path& dir = scratch.path();
    fs::path source = dir / "broken.txt";
    fs::path output = dir / "out.cpp";
    {
        // The inner block closes the stream, so the whole file is written before the generator
        // reads it.
        std::ofstream out(source);
        for (const std::string& l : lines) out << l << "\n";
    }
    std::string command = std::string(MIRAX_EXIT_SCREEN_GEN_PATH) + " " + source.string() + " " + output.string() +
                          " 2>" + (dir / "err").string();
    int status = std::system(command.c_str());
    // The exit status counts only if the program ended by itself; a crash must not pass as a
    // refusal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    std::ifstream err_in(dir / "err");
    std::string err((std::istreambuf_iterator<char>(err_in)), std::istreambuf_iterator<char>());
    EXPECT_NE(err.find(source.string() + ":" + std::to_string(line) + ":"), std::string::npos) << err;
    EXPECT_NE(err.find(GetParam().message), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(output));
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Tools, ExitScreenGen, ::testing::ValuesIn(BROKEN),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirax
