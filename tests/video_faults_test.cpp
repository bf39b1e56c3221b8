// The video encoder against an ffmpeg that misbehaves (tests/e2e/lib/
// fake-ffmpeg): every case fails with its reason, within the stall time
// plus a little, with the child reaped and nothing left in the directory.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/capture/video_encoder.h"
#include "files/exit_cleanup.h"
#include "tests/scratch_dir.h"

namespace mirax {
namespace {

namespace fs = std::filesystem;

struct FaultCase {
    const char* mode;
    const char* reason;  // part of the error line
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.mode; }

class VideoFaults : public ::testing::TestWithParam<FaultCase> {
protected:
    // As mirax-capture does before it starts ffmpeg: a fake that ends early
    // must come back as an error (SIGPIPE ignored), not end the test.
    static void SetUpTestSuite() { install_exit_cleanup(); }

    ScratchDir scratch_{"mirax-video"};
    const fs::path& dir_ = scratch_.path();
};

// Frames of 4x4 pixels and their sound, until the encoder fails or all are
// handed over and closed; returns the error.
std::string record(VideoEncoder& encoder, const VideoSettings& settings) {
    std::string error = encoder.open(settings);
    const std::vector<uint8_t> frame(size_t(settings.picture_width) * size_t(settings.picture_height) * 3, 0x55);
    const std::vector<int16_t> sound(685, 0);  // a frame's worth at 48 kHz
    // Enough to fill the pipes and the backlog many times over.
    for (int i = 0; i < 20000 && error.empty(); ++i) {
        error = encoder.add_audio(sound.data(), sound.size());
        if (error.empty()) error = encoder.add_frame(frame.data());
    }
    if (error.empty()) error = encoder.close();
    return error;
}

TEST_P(VideoFaults, FailsInBoundedTimeAndLeavesNothing) {
    const FaultCase& c = GetParam();
    const std::string pid_file = (dir_ / "pid").string();
    ::setenv("FAKE_FFMPEG_MODE", c.mode, 1);
    ::setenv("FAKE_FFMPEG_PID_FILE", pid_file.c_str(), 1);
    VideoSettings settings;
    settings.path = (dir_ / "v.webm").string();
    settings.width = 4;
    settings.height = 4;
    settings.picture_width = 4;
    settings.picture_height = 4;
    settings.ffmpeg_path = MIRAX_SOURCE_DIR "/tests/e2e/lib/fake-ffmpeg";
    settings.stall_timeout_ms = 1000;

    const auto start = std::chrono::steady_clock::now();
    VideoEncoder encoder;
    const std::string error = record(encoder, settings);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::unsetenv("FAKE_FFMPEG_MODE");
    ::unsetenv("FAKE_FFMPEG_PID_FILE");

    EXPECT_NE(error.find(settings.path + ": "), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_LT(seconds, 8.0);  // bounded: the stall time and the reaping, not minutes
    std::ifstream in(pid_file);
    pid_t pid = 0;
    ASSERT_TRUE(in >> pid);
    EXPECT_NE(::kill(pid, 0), 0) << "ffmpeg " << pid << " still there (running or unreaped)";
    fs::remove(pid_file);
    EXPECT_TRUE(fs::is_empty(dir_)) << "left in " << dir_;
}

// An encoder that reads nothing and writes nothing for longer than the
// stall time, before its input and after it, but keeps using CPU, is
// working (VP9 holds its output back for tens of seconds) and is waited for.
TEST_F(VideoFaults, SilentFfmpegUsingCpuIsWaitedFor) {
    ::setenv("FAKE_FFMPEG_MODE", "busy-silent", 1);
    VideoSettings settings;
    settings.path = (dir_ / "v.mp4").string();
    settings.width = settings.height = settings.picture_width = settings.picture_height = 4;
    settings.ffmpeg_path = MIRAX_SOURCE_DIR "/tests/e2e/lib/fake-ffmpeg";
    settings.stall_timeout_ms = 1000;
    VideoEncoder encoder;
    const std::string error = record(encoder, settings);
    ::unsetenv("FAKE_FFMPEG_MODE");
    EXPECT_EQ(error, "");
    EXPECT_TRUE(fs::exists(settings.path));
}

INSTANTIATE_TEST_SUITE_P(
    Ffmpeg, VideoFaults,
    ::testing::Values(FaultCase{"stops-reading", "ffmpeg took no data for 1 s; it printed nothing"},
                      FaultCase{"never-exits", "ffmpeg did not finish: no progress for 1 s after its input ended"},
                      FaultCase{"exits-early", "ffmpeg stopped reading its input (exit status 0); it printed nothing"},
                      FaultCase{"fails", "(exit status 1): Unknown encoder 'libfake'"},
                      FaultCase{"killed", "(killed by signal 15)"},
                      FaultCase{"trailer-error", ": Error writing trailer of file:"},
                      FaultCase{"truncated", "ffmpeg wrote an incomplete file (the WebM segment was never closed"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
        std::string name = info.param.mode;
        for (char& ch : name) {
            if (ch == '-') ch = '_';
        }
        return name;
    });

}  // namespace
}  // namespace mirax
