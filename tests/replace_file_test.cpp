// Output files: what each kind of target becomes, and what is left after a
// failure.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "files/replace_file.h"
#include "tests/scratch_dir.h"

namespace mirax {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
protected:
    std::string at(const char* name) const { return scratch_.at(name); }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void make(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    // The names in the directory, to see that no temporary is left.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(scratch_.path())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    static const std::vector<uint8_t> BYTES;
    ScratchDir scratch_{"mirax-output"};
};

const std::vector<uint8_t> OutputFileTest::BYTES = {'n', 'e', 'w'};

TEST_F(OutputFileTest, RegularFilesAndSymlinksAreReplacedWhole) {
    // Absent, and a regular file: the new content under the name.
    EXPECT_EQ(write_file_replacing(at("absent"), BYTES), "");
    EXPECT_EQ(read(at("absent")), "new");
    make(at("old"), "old content");
    EXPECT_EQ(write_file_replacing(at("old"), BYTES), "");
    EXPECT_EQ(read(at("old")), "new");

    // A symlink, relative or dangling: the file it points to is written,
    // the link stays a link.
    make(at("pointed"), "old");
    fs::create_symlink("pointed", at("link"));
    fs::create_symlink("not-yet", at("dangling"));
    EXPECT_EQ(write_file_replacing(at("link"), BYTES), "");
    EXPECT_EQ(write_file_replacing(at("dangling"), BYTES), "");
    EXPECT_TRUE(fs::is_symlink(at("link")));
    EXPECT_TRUE(fs::is_symlink(at("dangling")));
    EXPECT_EQ(read(at("pointed")), "new");
    EXPECT_EQ(read(at("not-yet")), "new");
    EXPECT_EQ(names(), (std::vector<std::string>{"absent", "dangling", "link", "not-yet", "old", "pointed"}));
}

TEST_F(OutputFileTest, DevicesAndFifosAreWrittenIntoNotReplaced) {
    // /dev/null stays the device (as root a rename would have deleted it).
    EXPECT_EQ(write_file_replacing("/dev/null", BYTES), "");
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // /dev/full takes nothing: the real error, not "Permission denied".
    if (::access("/dev/full", W_OK) == 0) {
        EXPECT_EQ(write_file_replacing("/dev/full", BYTES), "cannot write /dev/full: No space left on device");
    }
    // A FIFO: the reader gets the bytes, the FIFO stays.
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = read(at("fifo")); });
    EXPECT_EQ(write_file_replacing(at("fifo"), BYTES), "");
    reader.join();
    EXPECT_EQ(got, "new");
    ASSERT_EQ(::lstat(at("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // An unnamed pipe, as /dev/stdout is in a pipeline: the links of /proc
    // lead to "pipe:[N]", which is no path, and the bytes still arrive.
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(ends), 0);
    for (const std::string& name : {"/dev/fd/" + std::to_string(ends[1]), "/proc/self/fd/" + std::to_string(ends[1])}) {
        EXPECT_EQ(write_file_replacing(name, BYTES), "") << name;
        char in[8] = {};
        EXPECT_EQ(::read(ends[0], in, sizeof in), 3) << name;
        EXPECT_EQ(std::string(in), "new") << name;
    }
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST_F(OutputFileTest, UnusableTargetsAreRefusedWithTheirReason) {
    fs::create_directory(at("dir"));
    make(at("file"), "x");
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {at("dir"), "is a directory"},
        {at("dir") + "/", "is a directory"},
        {at("missing") + "/", "names a directory that does not exist"},
        {at("missing") + "/x.wav", "No such file or directory"},
        {at("file") + "/x.wav", "Not a directory"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check_output_target(c.path), "cannot write " + c.path + ": " + c.reason);
        EXPECT_EQ(write_file_replacing(c.path, BYTES), "cannot write " + c.path + ": " + c.reason);
    }
    fs::create_symlink("loop", at("loop"));
    EXPECT_EQ(check_output_target(at("loop")), "cannot write " + at("loop") + ": Too many levels of symbolic links");
    EXPECT_EQ(names(), (std::vector<std::string>{"dir", "file", "loop"}));
}

TEST_F(OutputFileTest, AFailedOrAbandonedWriteLeavesTheOldFile) {
    make(at("keep"), "old");
    {
        OutputFile out;
        ASSERT_EQ(out.open(at("keep")), "");
        ASSERT_EQ(out.write("partial", 7), "");
        EXPECT_EQ(names().size(), 2u);  // the temporary beside it
    }                                   // dropped without commit
    EXPECT_EQ(read(at("keep")), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"keep"});
}

// A working file is made new (never through a symlink someone put under
// its name), kept after close() for a reader, and gone when it goes.
TEST_F(OutputFileTest, ScratchFilesAreMadeNewAndRemovedWhenTheyGo) {
    make(at("victim"), "keep");
    fs::create_symlink(at("victim"), at("link.raw"));
    {
        ScratchFile refused;
        EXPECT_NE(refused.open(at("link.raw")).find("cannot write " + at("link.raw") + ": "), std::string::npos);
    }
    EXPECT_EQ(read(at("victim")), "keep");
    {
        ScratchFile scratch;
        ASSERT_EQ(scratch.open(at("work.raw")), "");
        EXPECT_EQ(scratch.write("abc", 3), "");
        EXPECT_EQ(scratch.close(), "");
        EXPECT_EQ(read(at("work.raw")), "abc");
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"link.raw", "victim"}));
}

}  // namespace
}  // namespace mirax
