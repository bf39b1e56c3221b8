// How a video is cut into stretches and how they are joined again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/capture/video_encoder.h"
#include "apps/capture/video_recording.h"

namespace mirax {
namespace {

TEST(VideoStretches, CountFollowsCoresFramesAndRequest) {
    struct Case {
        uint32_t frames;
        unsigned cores;
        bool splittable;
        int requested;
        int want;
        int memory_fits = 0;  // not known
    };
    const Case cases[] = {
        {7340, 15, true, 0, 3},  // the whole run here
        {7340, 64, true, 0, 3},  // more cores: still three
        {7340, 8, true, 0, 2},
        {7340, 4, true, 0, 1},
        {7340, 0, true, 0, 1},    // the count of cores unknown
        {141, 15, true, 0, 1},    // a short run stays in one piece
        {1200, 15, true, 0, 2},   // as many as the frames allow
        {7340, 15, false, 0, 1},  // a FIFO or a device
        {7340, 15, false, 5, 1},
        {141, 1, true, 3, 3},  // asked for
        // Never a stretch under three frames: a shorter H.264 stretch
        // would start its decoding times late, and the join would fail.
        {2, 15, true, 16, 1},
        {4, 15, true, 2, 1},
        {7, 15, true, 3, 2},
        {9, 15, true, 3, 3},
        {20, 15, true, 8, 6},
        {48, 15, true, 16, 16},
        // No more encoders than the free memory holds, asked for or not.
        {7340, 15, true, 0, 2, 2},
        {7340, 15, true, 16, 1, 1},
        {7340, 15, true, 0, 3, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(video_stretch_count(c.frames, c.cores, c.splittable, c.requested, c.memory_fits), c.want)
            << c.frames << " frames, " << c.cores << " cores, splittable " << c.splittable << ", asked " << c.requested
            << ", memory for " << c.memory_fits;
    }
}

// The encoders an 8K video may run side by side come from the free memory:
// at its defaults x264 would hold 8.3 GB there, bounded about 3.8 GB.
TEST(VideoStretches, LargeFramesBoundWhatEachEncoderHolds) {
    VideoSettings small;
    small.path = "v.mp4";
    VideoSettings large = small;
    large.width = 7680;
    large.height = 4320;
    large.x264_threads = 8;
    constexpr uint64_t GB = 1000000000;
    EXPECT_LT(encoder_memory_bytes(small), GB / 2 + GB / 10);
    EXPECT_GT(encoder_memory_bytes(large), 38 * GB / 10);
    EXPECT_LT(encoder_memory_bytes(large), 5 * GB);
    EXPECT_EQ(encoders_that_fit(large, 12 * GB), 2);  // three quarters: 9 GB
    EXPECT_EQ(encoders_that_fit(large, 2 * GB), 1);   // one always, however little is free
    EXPECT_EQ(encoders_that_fit(large, 0), 0);        // not known
    // x264 gets its threads and lookahead bounded only for a large frame:
    // below that its command is as it was.
    auto params = [](const VideoSettings& s) {
        const std::vector<std::string> args = encode_command(s, EncodeOutput::file, "out.mp4");
        for (size_t i = 0; i + 1 < args.size(); ++i) {
            if (args[i] == "-x264-params") return args[i + 1];
        }
        return std::string();
    };
    EXPECT_EQ(params(small), "lookahead-threads=4");
    EXPECT_EQ(params(large), "lookahead-threads=4:threads=8:rc-lookahead=5:sync-lookahead=0");
}

// Each stretch's length is such that the next one starts on its first
// frame's tick: the sum of the lengths before a stretch is that frame's
// time to the microsecond.
TEST(VideoStretches, ConcatListHasExactLengthsAndQuotedNames) {
    const std::vector<VideoStretchFile> parts = {{"/t/a.mp4", 2446}, {"/t/it's.mp4", 2447}, {"/t/c\\d.mp4", 2447}};
    const std::string list = concat_list(parts, 25175000, 359200);
    // Frames 2446 and 4893 begin at 34.899829 and 69.813927 s, and the 7340
    // frames last 104.728024 s: the lengths add up to these exactly.
    EXPECT_EQ(list,
              "ffconcat version 1.0\n"
              "file 'file:/t/a.mp4'\nduration 34.899829\n"
              "file 'file:/t/it'\\''s.mp4'\nduration 34.914098\n"
              "file 'file:/t/c\\d.mp4'\nduration 34.914097\n");
}

}  // namespace
}  // namespace mirax
