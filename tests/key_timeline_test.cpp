// One timeline of presses and releases (tests/key_timelines.txt), played
// to the window's key queue while the intro runs: the intro ends at the
// retrace the timeline says, the one the page's keyboard ends it at too
// (web/tests/keys_module_test.mjs plays the same file to the intro module).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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
    static constexpr uint32_t GIVE_UP_RETRACE = 2000;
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

}  // namespace
}  // namespace mirax
