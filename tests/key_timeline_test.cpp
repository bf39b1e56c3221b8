// One timeline of presses and releases (tests/key_timelines.txt), played
// to the window's key queue while the intro runs and given to
// mirax-capture as its keys: the intro ends at the retrace the timeline
// says in both, the one the page's keyboard ends it at too
// (web/tests/keys_module_test.mjs plays the same file to the intro module).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/capture/capture_keys.h"
#include "apps/player/key_queue.h"
#include "intro/intro.h"
#include "pc/scan_codes.h"

namespace mirax {
namespace {

struct Timeline {
    std::string name;
    uint32_t ends_at = 0;
    std::map<uint32_t, std::vector<uint8_t>> codes;  // by retrace
};

// The set-1 make codes of the keys the timelines press.
uint8_t make_code(const std::string& key) {
    static const std::map<std::string, uint8_t> CODES = {{"Escape", 0x01}, {"KeyA", 0x1E}, {"KeyB", 0x30}};
    auto found = CODES.find(key);
    return found == CODES.end() ? 0 : found->second;
}

std::vector<Timeline> read_timelines() {
    std::ifstream in(MIRAX_SOURCE_DIR "/tests/key_timelines.txt");
    std::vector<Timeline> timelines;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first[0] == '#') continue;
        if (first == "timeline") {
            timelines.emplace_back();
            words >> timelines.back().name >> timelines.back().ends_at;
            continue;
        }
        EXPECT_FALSE(timelines.empty()) << line;
        if (timelines.empty()) break;
        std::vector<uint8_t>& at = timelines.back().codes[uint32_t(std::stoul(first))];
        for (std::string key; words >> key;) {
            bool released = key.back() == '^';
            if (released) key.pop_back();
            uint8_t code = make_code(key);
            EXPECT_NE(code, 0) << "no code for " << key;
            at.push_back(released ? uint8_t(code | SCAN_BREAK_BIT) : code);
        }
    }
    return timelines;
}

// Past this retrace every run is ended, so that a timeline that fails to
// end the intro fails its test instead of running on.
constexpr uint32_t GIVE_UP_RETRACE = 2000;

// The window's side of the keyboard, as the player drives it: the window
// pushes, and the intro's thread delivers at each retrace.
class TimelineKeys : public PcObserver {
public:
    explicit TimelineKeys(const Timeline& timeline) : timeline_(timeline) {}
    void on_retrace(Pc& pc, uint32_t frames_done) override {
        last_retrace = frames_done;
        auto at = timeline_.codes.find(frames_done);
        if (at != timeline_.codes.end()) {
            for (uint8_t code : at->second) keys_.push(code);
        }
        keys_.deliver(pc);
        if (frames_done >= GIVE_UP_RETRACE) pc.key_byte(ESC_MAKE_CODE);
    }
    uint32_t last_retrace = 0;

private:
    const Timeline& timeline_;
    KeyQueue keys_;
};

TEST(KeyTimeline, TheWindowsQueueEndsTheIntroWhereTheTimelineSays) {
    const std::vector<Timeline> timelines = read_timelines();
    ASSERT_FALSE(timelines.empty());
    for (const Timeline& timeline : timelines) {
        Pc pc;
        auto intro = std::make_unique<Intro>();
        TimelineKeys keys(timeline);
        pc.set_observer(&keys);
        intro_main(pc, *intro);
        pc.set_observer(nullptr);
        EXPECT_EQ(keys.last_retrace, timeline.ends_at) << timeline.name;
    }
}

// The timeline as mirax-capture's options: the codes of retrace R are sent
// before frame R + 1.
std::string key_options(const Timeline& timeline) {
    std::string options;
    for (const auto& [retrace, codes] : timeline.codes) {
        options += " --key " + std::to_string(retrace + 1);
        for (size_t i = 0; i < codes.size(); ++i) {
            char code[4];
            std::snprintf(code, sizeof code, "%c%02x", i == 0 ? ':' : ',', codes[i]);
            options += code;
        }
    }
    return options;
}

// The highest N of the frame-N.png in `dir`.
uint32_t last_frame_written(const std::filesystem::path& dir) {
    uint32_t last = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        unsigned frame = 0;
        if (std::sscanf(entry.path().filename().c_str(), "frame-%u.png", &frame) == 1 && frame > last) last = frame;
    }
    return last;
}

// The capture's pictures end with the frame that reads the Esc, the one
// after the retrace the timeline ends at.
TEST(KeyTimeline, TheCapturesKeysEndTheIntroWhereTheTimelineSays) {
    const std::vector<Timeline> timelines = read_timelines();
    ASSERT_FALSE(timelines.empty());
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("key-timeline-capture-" + std::to_string(::getpid()));
    for (const Timeline& timeline : timelines) {
        std::filesystem::remove_all(dir);
        const std::string command = std::string(MIRAX_CAPTURE_PATH) + " --quiet --frames " +
                                    std::to_string(GIVE_UP_RETRACE + 1) + " --png " + dir.string() +
                                    key_options(timeline);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(last_frame_written(dir), timeline.ends_at + 1) << timeline.name;
    }
    std::filesystem::remove_all(dir);
}

// The capture's keyboard alone, with the intro.
class CaptureKeysRun : public PcObserver {
public:
    CaptureKeysRun(const std::vector<CaptureKey>& keys, uint32_t last_frame) : keys_(keys, last_frame) {}
    void on_retrace(Pc& pc, uint32_t frames_done) override {
        last_retrace = frames_done;
        keys_.on_retrace(pc, frames_done);
        if (frames_done >= GIVE_UP_RETRACE) pc.key_byte(ESC_MAKE_CODE);
    }
    uint32_t last_retrace = 0;

private:
    CaptureKeys keys_;
};

// Keys that fill the keyboard's buffer in the last frame cannot make the
// run's Esc lost, which would leave the capture running for ever: it is
// pressed again until the buffer takes it, and read after the 16 codes
// before it.
TEST(KeyTimeline, TheCapturesEscWaitsForRoomInAFullBuffer) {
    constexpr uint32_t LAST_FRAME = 40;
    const std::vector<CaptureKey> keys(KEYBOARD_BUFFER_CODES + 4, CaptureKey{LAST_FRAME, 0x1E});
    Pc pc;
    auto intro = std::make_unique<Intro>();
    CaptureKeysRun run(keys, LAST_FRAME);
    pc.set_observer(&run);
    intro_main(pc, *intro);
    pc.set_observer(nullptr);
    EXPECT_EQ(run.last_retrace, LAST_FRAME - 1 + KEYBOARD_BUFFER_CODES);
}

}  // namespace
}  // namespace mirax
