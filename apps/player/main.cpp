// mirax: the intro in a window on the virtual PC, with live sound, and the
// credits printed to the terminal on exit.
//
// Two threads. The intro runs on its own, paced by its own frame clock at
// the 70.086 Hz of mode 13h whatever the display does; at each retrace it
// posts the finished frame, wakes the window thread and sleeps to the next
// frame's deadline. The main thread owns the window: it sleeps until a frame
// is posted or the window has an event, shows the newest posted frame, and
// hands key presses to the intro as set-1 scan codes.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "apps/player/frame_mailbox.h"
#include "apps/player/frame_pacer.h"
#include "apps/player/host_clock.h"
#include "apps/player/key_queue.h"
#include "apps/player/pacing_log.h"
#include "apps/player/terminal_colour.h"
#include "intro/core/hardware.h"
#include "intro/core/services.h"
#include "intro/intro.h"
#include "pc/observer_tee.h"
#include "pc/scan_codes.h"
#include "pc/virtual_pc.h"
#include "sdl/display.h"
#include "sdl/sdl_library.h"
#include "sdl/live_audio.h"
#include "text/text_screen.h"

namespace {

using namespace mirax;

// A closed standard stream would hand its number to the next file opened
// (the display connection, say), and the credits would go there: closed
// ones are opened on /dev/null instead.
void keep_standard_streams_open() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && open("/dev/null", O_RDWR) != fd) return;
    }
}

// The window's keys as set-1 codes for the keyboard controller.
class WindowKeys : public WindowInput {
public:
    explicit WindowKeys(KeyQueue& keys) : keys_(keys) {}
    void key(int usb_usage, bool released) override {
        uint8_t code = usb_usage_to_set1(usb_usage);
        if (code == 0) return;
        // The release of an Alt whose press went with an Alt+Enter.
        if (released && code == ALT_MAKE_CODE && alt_taken_) {
            alt_taken_ = false;
            return;
        }
        keys_.push(released ? uint8_t(code | SCAN_BREAK_BIT) : code);
    }
    void closed() override { keys_.close(); }
    void chord_taken() override { alt_taken_ = alt_taken_ || keys_.take_back(ALT_MAKE_CODE); }

private:
    KeyQueue& keys_;
    bool alt_taken_ = false;
};

int run_player() {
    keep_standard_streams_open();
    PacingStats stats(host_ticks_per_second());
    stats.program_start = host_ticks();
    Display display;
    if (!display.open()) {
        std::fprintf(stderr, "mirax: %s\n", display.error().c_str());
        display.close();
        quit_sdl();
        return 1;
    }

    stats.window_open = host_ticks();
    stats.renderer = display.renderer_name();
    FrameMailbox mailbox;
    KeyQueue keys;
    WindowKeys window_keys(keys);
    Pc pc;
    auto intro = std::make_unique<Intro>();
    std::atomic<uint64_t> frame0{host_ticks()};
    // The sound follows the same frame clock as the picture.
    LiveAudio audio;
    // Without a device the intro runs on silently; open has said so.
    (void)audio.open(FrameClock{host_ticks, host_ticks_per_second(), &frame0});
    stats.audio_open = host_ticks();
    DisplayWaker waker;

    std::atomic<bool> intro_done{false};
    uint8_t code = 0;
    std::thread intro_thread([&] {
        // The frame deadlines are kept to a microsecond.
        host_set_timer_slack(1000);
        // The picture waits for the sound, which reaches the speaker its
        // latency after the frame that made it. A sound server's figure is
        // known once its readings settle, so the intro begins then: frame
        // 0 and the sound's schedule start together, and the delay is the
        // same from the first picture to the last.
        const auto latency = audio.settle_latency();
        stats.audio_latency_ms = latency.ms();
        stats.latency_from_server = latency.settled();
        stats.server_latency_ms = latency.server_ms();
        stats.picture_delay_frames = PictureDelay::frames_for(latency.ms());
        frame0 = host_ticks();
        audio.restart_schedule();
        stats.intro_start = frame0;
        IntroPacer pacer(mailbox, waker, keys, stats, frame0, stats.picture_delay_frames);
        ObserverTee observers(pacer, audio);
        pc.set_observer(&observers);
        code = intro_main(pc, *intro);
        pc.set_observer(nullptr);
        intro_done = true;
        waker.wake();
    });

    // SDL turns SIGINT and SIGTERM into a quit event, which ends the intro
    // the way Esc does.
    PostedFrame frame;
    while (!intro_done) {
        display.wait(window_keys, waker);
        bool presented = false;
        if (mailbox.take(frame)) {
            presented = display.show(frame.pixels.data(), frame.dac.data());
            if (presented) {
                const uint64_t made = frame0.load() + frame_start(frame.frame, host_ticks_per_second());
                stats.shown.add(int64_t(host_ticks() - made));
            }
            if (!stats.settled && frame.frame >= AUDIO_SETTLED_FRAME) {
                stats.settled = true;
                stats.late_audio_before_settled = audio.lateness().writes;
            }
        } else {
            presented = display.refresh();
        }
        if (presented && stats.presents++ == 0) stats.first_present = host_ticks();
    }
    intro_thread.join();
    stats.frame0_at_end = frame0.load();
    stats.fullscreen_toggles = display.fullscreen_toggles();
    LiveAudio::Lateness late_audio = audio.lateness();
    uint32_t audio_rate = audio.rate_hz();
    audio.close();
    display.close();
    quit_sdl();
    if (const char* log = std::getenv("MIRAX_PACING_LOG"))
        write_pacing_log(log, stats, late_audio, audio_rate, host_ticks_per_second());

    // The credits as DOS leaves them, the prompt's line below them. A closed
    // or broken standard output loses them but must not kill the program.
    signal(SIGPIPE, SIG_IGN);
    int rows = pc.cursor_row();
    std::string screen = credits_in_colour(isatty(STDOUT_FILENO), std::getenv("TERM"), std::getenv("NO_COLOR"))
                             ? text_screen_ansi(pc.text_memory(), rows)
                             : text_screen_utf8(pc.text_memory(), rows);
    // A reader that has gone is not told; any other failure is.
    errno = 0;
    const bool written = std::fwrite(screen.data(), 1, screen.size(), stdout) == screen.size();
    if ((std::fflush(stdout) != 0 || !written) && errno != EPIPE)
        std::fprintf(stderr, "mirax: cannot write the credits: %s\n", std::strerror(errno));
    return code;
}

}  // namespace

int main(int, char**) {
    // Arguments are ignored, as on DOS.
    // Too little memory (a tight ulimit -v) shows as an exception from the
    // intro's thread or a buffer: one line and status 1, not an abort.
    try {
        return run_player();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mirax: cannot start: %s\n", e.what());
    }
    return 1;
}
