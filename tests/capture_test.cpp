// mirax-capture as a program: the files it leaves and its exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "intro/assets/exit_screen.h"
#include "tests/scratch_dir.h"

namespace mirax {
namespace {

namespace fs = std::filesystem;

class Capture : public ::testing::Test {
protected:
    // Runs mirax-capture with `args`; returns its exit status.
    int run(const std::string& args) {
        std::string command = std::string(MIRAX_CAPTURE_PATH) + " " + args + " >" + (dir_ / "out").string() + " 2>" +
                              (dir_ / "err").string();
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A file that cannot be opened gives an empty vector rather than an error, so callers check
    // the size or emptiness first.
    static std::vector<uint8_t> read_file(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // A directory of its own, also when the suite runs twice at once.
    ScratchDir scratch_{"capture-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())};
    const fs::path& dir_ = scratch_.path();
};

// PNG stores its numbers with the high byte first. The caller must make sure that `at + 3` is
// inside the data.
uint32_t be32(const std::vector<uint8_t>& d, size_t at) {
    return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

TEST_F(Capture, ThreeFramesGiveFourIndexedPicturesFromTheScene) {
    ASSERT_EQ(run("--frames 3 --png " + (dir_ / "png").string()), 0);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "png")) names.push_back(entry.path().filename());
    // Directory iteration has no fixed order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame-000000.png", "frame-000001.png", "frame-000002.png",
                                               "frame-000003.png"}));
    std::vector<uint8_t> png = read_file(dir_ / "png" / "frame-000003.png");
    // The signature (8 bytes) and the IHDR chunk (4 length, 4 type, 13 data, 4 checksum) take 33
    // bytes. The next chunk's length is then at 33 and its type at 37.
    ASSERT_GT(png.size(), 33u + 12u);
    // IHDR: 320x200, 8 bits per pixel, palette colour; then a 256-entry PLTE.
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(be32(png, 16), 320u);
    EXPECT_EQ(be32(png, 20), 200u);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 3);
    // 256 colours of 3 bytes each.
    EXPECT_EQ(be32(png, 33), 768u);
    EXPECT_EQ(std::string(png.begin() + 37, png.begin() + 41), "PLTE");
}

// A 386 in virtual-8086 mode, as under a memory manager, runs the intro.
TEST_F(Capture, V86RunsTheFramesOfA386) {
    ASSERT_EQ(run("--cpu 386 --frames 3 --png " + (dir_ / "386").string()), 0);
    ASSERT_EQ(run("--cpu v86 --frames 3 --png " + (dir_ / "v86").string()), 0);
    const std::vector<uint8_t> frame = read_file(dir_ / "v86" / "frame-000003.png");
    // Two missing files would both read as empty and compare equal, so one of them must be shown
    // to have content.
    EXPECT_FALSE(frame.empty());
    EXPECT_EQ(frame, read_file(dir_ / "386" / "frame-000003.png"));
}

TEST_F(Capture, EarlyExitsLeaveExactlyTheCreditsAndNoFrame) {
    for (const char* machine : {"--cpu 286", "--cpu 8086", "--free-memory 3999"}) {
        SCOPED_TRACE(machine);
        fs::path bin = dir_ / "x.bin";
        fs::path png = dir_ / "frames";
        // Leaving early still counts as success: the status is 0 even though no frame is drawn.
        ASSERT_EQ(run(std::string(machine) + " --exit-screen " + bin.string() + " --png " + png.string()), 0);
        std::vector<uint8_t> screen = read_file(bin);
        // Has to stop the test on a mismatch, because std::equal below reads as many bytes of
        // EXIT_SCREEN as the file holds.
        ASSERT_EQ(screen.size(), size_t(EXIT_SCREEN_BYTES));
        EXPECT_TRUE(std::equal(screen.begin(), screen.end(), EXIT_SCREEN));
        // is_empty throws for a missing path, so the picture directory must exist even when no
        // frame was written.
        EXPECT_TRUE(fs::is_empty(png));
        fs::remove_all(png);
    }
}

TEST_F(Capture, ExitScreenFormatsAndBadOptions) {
    ASSERT_EQ(run("--frames 1 --exit-screen " + (dir_ / "x.txt").string()), 0);
    std::vector<uint8_t> text = read_file(dir_ / "x.txt");
    std::string utf8(text.begin(), text.end());
    EXPECT_NE(utf8.find("Kael Morro"), std::string::npos);
    EXPECT_NE(utf8.find("\u2588"), std::string::npos);  // the logo's full blocks
    // An escape character would mean that ANSI colour codes had got into the plain text form.
    EXPECT_EQ(utf8.find('\x1b'), std::string::npos);
    EXPECT_EQ(run("--frames 1 --exit-screen " + (dir_ / "x.ans").string()), 0);
    EXPECT_NE(read_file(dir_ / "x.ans").size(), 0u);

    // A PNG of the 640x400 text screen (when the font was built in).
    int png_status = run("--cpu 286 --exit-screen " + (dir_ / "x.png").string());
    // Without the font the program must fail with status 1 and leave no file, so both outcomes are
    // checked.
    if (png_status == 0) {
        std::vector<uint8_t> png = read_file(dir_ / "x.png");
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(be32(png, 16), 640u);
        EXPECT_EQ(be32(png, 20), 400u);
        EXPECT_EQ(png[25], 2);  // truecolour
    } else {
        EXPECT_EQ(png_status, 1);
        EXPECT_FALSE(fs::exists(dir_ / "x.png"));
    }

    // A format it cannot write is a usage error, found before the run.
    EXPECT_EQ(run("--exit-screen " + (dir_ / "x.gif").string() + " --frames 1"), 2);
    EXPECT_FALSE(fs::exists(dir_ / "x.gif"));
    for (const char* bad : {"--frames 0", "--frames", "--cpu 486", "--free-memory 70000", "--bogus"}) {
        EXPECT_EQ(run(bad), 2) << bad;
    }
}

}  // namespace
}  // namespace mirax
