// mirax-capture's command line: what each option fills in, and the
// arguments it refuses before anything runs.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "apps/capture/capture_options.h"

namespace mirax {
namespace {

// Parses `line` (split at spaces) into `options`; returns the error.
std::string parse(const std::string& line, CaptureOptions& options) {
    // The parser gets a program name in front, as main would, so the options start at index 1.
    std::vector<std::string> words = {"mirax-capture"};
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    std::vector<char*> argv;
    // The pointers are taken only once the list of words is complete. A later push_back could move
    // the strings and leave earlier pointers dangling.
    for (std::string& word : words) argv.push_back(word.data());
    return parse_capture_options(int(argv.size()), argv.data(), options);
}

TEST(CaptureOptions, ValuesLandWhereTheRunLooksForThem) {
    CaptureOptions options;
    // An empty string means success. The assertion ends the test on an error, so half-filled
    // options are not examined.
    ASSERT_EQ(parse("--frames 100 --esc-at 40 --cpu v86 --screenshot 3:a.png --screenshot 7:b.png "
                    "--video /dev/stdout --video-format webm --size 640x480 -q",
                    options),
              "");
    EXPECT_EQ(options.last_frame, 40u);  // the earlier of --frames and --esc-at
    EXPECT_EQ(options.cpu, CpuModel::v86);
    // Unlike --wav, --video and --png, this option may be repeated, and each use adds an entry.
    ASSERT_EQ(options.screenshots.size(), 2u);
    EXPECT_EQ(options.screenshots[1].frame, 7u);
    EXPECT_EQ(options.screenshots[1].path, "b.png");
    // /dev/stdout has no extension to tell the format, so the option has to supply it; without it
    // the same path is refused in the test below.
    EXPECT_EQ(options.video_format, "webm");
    EXPECT_EQ(options.width, 640);
    EXPECT_TRUE(options.quiet);
    CaptureOptions keys;
    ASSERT_EQ(parse("--key 3:1e,9E --key 2:01", keys), "");
    // One --key with two codes becomes two entries that share its frame, so 3:1e,9E and 2:01 give
    // three. Frame 2 stays behind frame 3: the list is not sorted by frame. Hex digits are taken
    // in either case.
    ASSERT_EQ(keys.keys.size(), 3u);  // in the order given
    EXPECT_EQ(keys.keys[1].frame, 3u);
    EXPECT_EQ(keys.keys[1].code, 0x9E);
    EXPECT_EQ(keys.keys[2].frame, 2u);
    EXPECT_EQ(keys.keys[2].code, 0x01);
    CaptureOptions version;
    ASSERT_EQ(parse("--version", version), "");
    EXPECT_TRUE(version.version);
    EXPECT_FALSE(version.help);
}

TEST(CaptureOptions, RefusesWhatTheRunCouldNotHonour) {
    // The malformed keys each break one rule: 0:01 has a frame below 1, 5: has no code, 5:1e, ends
    // in an empty code, 1g is not hex, 100 is 256 and does not fit a byte, and 01 has no colon.
    // The last case is well formed but lies beyond the run.
    struct Case {
        const char* line;
        // Only the start of the message, so a case can leave out a tail such as the list of
        // emulator names.
        const char* error;
    } cases[] = {
        // A second output of a kind would silently replace the first.
        {"--wav a.wav --wav b.wav", "--wav given twice (one file each)"},
        {"--video a.mp4 --video b.mp4", "--video given twice (one file each)"},
        {"--png A --png B", "--png given twice (one file each)"},
        {"extra-arg", "unexpected argument 'extra-arg' (every value follows its option)"},
        {"--frames 5 6", "unexpected argument '6' (every value follows its option)"},
        {"--bogus", "unknown option '--bogus'"},
        {"--cpu", "--cpu needs a processor (8086, 286, 386 or v86)"},
        {"--cpu 486", "invalid value '486' for --cpu (8086, 286, 386 or v86)"},
        {"--opl", "--opl needs an emulator name (nuked, "},
        {"--video /dev/stdout", "/dev/stdout: unknown video format (use .mp4 or .webm, or --video-format)"},
        {"--video v.webm --video-format mp4", "v.webm: the name says webm, --video-format says mp4"},
        {"--video v.mp4 --video-format avi", "invalid value 'avi' for --video-format (mp4 or webm)"},
        {"--video-format mp4 --wav a.wav", "--video-format is for --video"},
        {"--video v.mp4 --size 641x480", "video size must be even"},
        {"--key 0:01", "invalid value '0:01' for --key (N:CODE[,CODE...], a frame from 1 and set-1 scan codes in hex)"},
        {"--key 5:", "invalid value '5:' for --key"},
        {"--key 5:1e,", "invalid value '5:1e,' for --key"},
        {"--key 5:1g", "invalid value '5:1g' for --key"},
        {"--key 5:100", "invalid value '5:100' for --key"},
        {"--key 01", "invalid value '01' for --key"},
        {"--frames 8 --key 9:01", "--key 9: the run ends with frame 8"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, since a --wav left over from an earlier line would count as given
        // twice.
        CaptureOptions options;
        // rfind from position 0 can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(parse(c.line, options).rfind(c.error, 0), 0u) << c.line << ": " << parse(c.line, options);
    }
}

}  // namespace
}  // namespace mirax
