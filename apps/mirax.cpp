// mirax: the intro in a window on the virtual PC, with live sound, and the
// credits printed to the terminal on exit.
//
// Two threads. The intro runs on its own, paced by its own frame clock at
// the 70.086 Hz of mode 13h whatever the display does; at each retrace it
// posts the finished frame. The main thread owns the window: it shows the
// newest posted frame at each display refresh (vsync where the driver has
// it) and hands key presses to the intro as set-1 scan codes.
#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/frame_mailbox.h"
#include "frontend/live_audio.h"
#include "frontend/observer_tee.h"
#include "frontend/png_image.h"
#include "frontend/scan_codes.h"
#include "frontend/sharp_scale.h"
#include "frontend/text_screen.h"
#include "intro/core/services.h"
#include "intro/intro.h"
#include "pc/virtual_pc.h"

namespace {

using namespace mirax;

constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 200;
// A VGA monitor shows 320x200 at 4:3: every pixel 1.2 times taller than wide.
constexpr int WINDOW_WIDTH = 960;
constexpr int WINDOW_HEIGHT = 720;

uint64_t now_ticks() { return SDL_GetPerformanceCounter(); }

// Key bytes from the window to the keyboard controller, in order.
class KeyQueue {
public:
    void push(uint8_t code) {
        std::lock_guard<std::mutex> lock(mutex_);
        codes_.push_back(code);
    }
    // Closing the window is pressing Esc, and no later key undoes it.
    void close() { closing_ = true; }
    void deliver(Pc& pc) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (uint8_t code : codes_) pc.key_byte(code);
        codes_.clear();
        if (closing_) pc.key_byte(ESC_MAKE_CODE);
    }

private:
    std::mutex mutex_;
    std::vector<uint8_t> codes_;
    std::atomic<bool> closing_{false};
};

// What the run measured, for MIRAX_PACING_LOG.
struct PacingStats {
    std::vector<uint64_t> frame_starts;  // ticks at which each frame began
    uint64_t program_start = 0;
    uint64_t window_open = 0;  // window and renderer ready
    uint64_t audio_open = 0;   // audio device opened (or given up)
    uint64_t first_present = 0;
    uint64_t presents = 0;
    std::string renderer;
    // Late audio writes counted once the device has settled (2 s in): a
    // sound server may hold the first buffers back while it starts.
    bool settled = false;
    uint64_t late_audio_before_settled = 0;
};

constexpr uint32_t AUDIO_SETTLED_FRAME = 140;

// The intro's side of the window: posts each finished frame and keeps the
// frames on the clock. Frame n begins n * 800 * 449 dot clocks after frame 0.
class IntroPacer : public PcObserver {
public:
    IntroPacer(FrameMailbox& mailbox, KeyQueue& keys, PacingStats& stats, uint64_t frame0_ticks)
        : mailbox_(mailbox), keys_(keys), stats_(stats), frame0_ticks_(frame0_ticks),
          ticks_per_second_(SDL_GetPerformanceFrequency()) {}

    void on_retrace(Pc& pc, uint32_t frames_done) override {
        mailbox_.post(pc.video_memory(), pc.dac(), frames_done);
        wait_until(frame0_ticks_ + due(frames_done + 1));
        stats_.frame_starts.push_back(now_ticks());
        keys_.deliver(pc);
    }

private:
    uint64_t due(uint64_t frame) const {
        // Split so the product stays in 64 bits for any run length.
        uint64_t seconds = frame * VGA_DOTS_PER_FRAME / VGA_DOT_CLOCK_HZ;
        uint64_t rest = frame * VGA_DOTS_PER_FRAME % VGA_DOT_CLOCK_HZ;
        return seconds * ticks_per_second_ + rest * ticks_per_second_ / VGA_DOT_CLOCK_HZ;
    }

    void wait_until(uint64_t deadline) const {
        for (;;) {
            uint64_t now = now_ticks();
            if (now >= deadline) return;
            uint64_t left_us = (deadline - now) * 1000000 / ticks_per_second_;
            // Sleep most of the way, then poll the last stretch.
            if (left_us > 1500) {
                SDL_Delay(uint32_t((left_us - 1000) / 1000));
            } else if (left_us > 200) {
                std::this_thread::yield();
            }
        }
    }

    FrameMailbox& mailbox_;
    KeyQueue& keys_;
    PacingStats& stats_;
    uint64_t frame0_ticks_;
    uint64_t ticks_per_second_;
};

// The window, on the main thread. The picture is scaled with sharp pixels:
// nearest neighbour to the largest integer multiple of 320x200 that fits the
// 4:3 area, then linearly to that area, with black bars around it.
class Display {
public:
    ~Display() { close(); }

    bool open() {
        if (!init_video()) return false;
        window_ = SDL_CreateWindow("mirax", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WINDOW_WIDTH,
                                   WINDOW_HEIGHT, SDL_WINDOW_RESIZABLE);
        if (!window_) return fail("cannot open a window");
        // Without a GPU device OpenGL could only be drawn by the processor;
        // skip its costly start-up and take the software renderer at once.
        if (!SDL_getenv("SDL_RENDER_DRIVER") && !gpu_present()) {
            // The window surface would otherwise be backed by OpenGL too.
            SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!renderer_) {
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
        }
        if (renderer_ && opengl_in_software()) {
            // OpenGL drawn by the processor (Mesa's llvmpipe on a server
            // without a GPU, such as Xvfb) has no real vsync and keeps every
            // core busy, which shakes the intro's frame clock; SDL's own
            // software renderer does the same work far cheaper.
            SDL_DestroyRenderer(renderer_);
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) return fail("cannot create a renderer");
        picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     PICTURE_WIDTH, PICTURE_HEIGHT);
        if (!picture_) return fail("cannot create a texture");
        SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
        return true;
    }

    void close() {
        if (scaled_) SDL_DestroyTexture(scaled_);
        if (picture_) SDL_DestroyTexture(picture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        scaled_ = picture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        initialised_ = false;
    }

    const std::string& error() const { return error_; }
    std::string renderer_name() const {
        SDL_RendererInfo info{};
        return renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "";
    }

    // Window events; key presses go to `keys`. Returns false once the window
    // has been closed (or the process asked to stop).
    void poll(KeyQueue& keys) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                keys.close();
            } else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
                const SDL_Keysym& key = event.key.keysym;
                if (event.type == SDL_KEYDOWN && key.sym == SDLK_RETURN && (key.mod & KMOD_ALT)) {
                    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                    continue;
                }
                uint8_t code = usb_usage_to_set1(key.scancode);
                if (code == 0 || event.key.repeat) continue;
                keys.push(event.type == SDL_KEYUP ? uint8_t(code | SCAN_BREAK_BIT) : code);
            }
        }
    }

    void show(const FramePicture& frame) {
        upload(frame);
        int w = 0;
        int h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        SDL_Rect area = aspect_area(w, h);
        SDL_Texture* source = scaled_for(area) ? scaled_ : picture_;
        if (source == scaled_) {
            SDL_SetRenderTarget(renderer_, scaled_);
            SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
        }
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, source, nullptr, &area);
        SDL_RenderPresent(renderer_);
    }

private:
    // A window needs a display server. SDL would fall back to its offscreen
    // driver and run with nothing shown, so only the drivers of a display
    // that the environment names are tried, unless SDL_VIDEODRIVER picks one.
    bool init_video() {
        if (SDL_Init(SDL_INIT_EVENTS) != 0) return fail("cannot initialise SDL");
        if (SDL_getenv("SDL_VIDEODRIVER")) {
            initialised_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            return initialised_ || fail("cannot initialise video");
        }
        const char* display = SDL_getenv("DISPLAY");
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        if ((!display || !*display) && (!wayland || !*wayland)) {
            error_ = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
            return false;
        }
        struct Candidate {
            const char* driver;
            const char* name;
        };
        std::string reasons;
        for (const Candidate& c : {Candidate{"x11", display}, Candidate{"wayland", wayland}}) {
            if (!c.name || !*c.name) continue;
            SDL_SetHint(SDL_HINT_VIDEODRIVER, c.driver);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
                initialised_ = true;
                return true;
            }
            reasons += std::string(reasons.empty() ? "" : "; ") + "display " + c.name + ": " + SDL_GetError();
        }
        error_ = "cannot open a display (" + reasons + ")";
        return false;
    }

    bool fail(const char* what) {
        error_ = std::string(what) + ": " + SDL_GetError();
        return false;
    }

    // A kernel graphics device (DRM render or card node, or NVIDIA's).
    static bool gpu_present() {
        for (const char* node : {"/dev/dri/renderD128", "/dev/dri/card0", "/dev/nvidia0"}) {
            if (access(node, F_OK) == 0) return true;
        }
        return false;
    }

    // True when the renderer is OpenGL and the driver rasterises on the
    // processor.
    bool opengl_in_software() const {
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer_, &info) != 0 || std::string(info.name).rfind("opengl", 0) != 0) {
            return false;
        }
        using GetString = const unsigned char* (*)(unsigned int);
        auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        constexpr unsigned int GL_RENDERER_NAME = 0x1F01;  // GL_RENDERER
        const unsigned char* name = get_string ? get_string(GL_RENDERER_NAME) : nullptr;
        if (!name) return false;
        std::string renderer = reinterpret_cast<const char*>(name);
        for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
            if (renderer.find(soft) != std::string::npos) return true;
        }
        return false;
    }

    static SDL_Rect aspect_area(int w, int h) {
        SDL_Rect area{0, 0, w, h};
        if (w * 3 > h * 4) {
            area.w = h * 4 / 3;
            area.x = (w - area.w) / 2;
        } else {
            area.h = w * 3 / 4;
            area.y = (h - area.h) / 2;
        }
        return area;
    }

    // The integer-scaled intermediate picture for this area; false when the
    // renderer cannot draw into textures (then the picture goes straight to
    // the area, nearest neighbour).
    bool scaled_for(const SDL_Rect& area) {
        if (!SDL_RenderTargetSupported(renderer_) || area.w <= 0 || area.h <= 0) return false;
        ScaleSize factor = integer_prescale(PICTURE_WIDTH, PICTURE_HEIGHT, area.w, area.h);
        ScaleSize size{PICTURE_WIDTH * factor.width, PICTURE_HEIGHT * factor.height};
        if (scaled_ && size.width == scaled_size_.width && size.height == scaled_size_.height) return true;
        if (scaled_) SDL_DestroyTexture(scaled_);
        scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, size.width,
                                    size.height);
        if (!scaled_) return false;
        SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
        scaled_size_ = size;
        return true;
    }

    void upload(const FramePicture& frame) {
        uint32_t colours[256];
        for (int i = 0; i < 256; ++i) {
            colours[i] = 0xFF000000u | uint32_t(dac_to_8bit(frame.dac[i * 3])) << 16 |
                         uint32_t(dac_to_8bit(frame.dac[i * 3 + 1])) << 8 | dac_to_8bit(frame.dac[i * 3 + 2]);
        }
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) != 0) return;
        for (int y = 0; y < PICTURE_HEIGHT; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
            const uint8_t* source = frame.pixels.data() + y * PICTURE_WIDTH;
            for (int x = 0; x < PICTURE_WIDTH; ++x) row[x] = colours[source[x]];
        }
        SDL_UnlockTexture(picture_);
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_ = nullptr;
    SDL_Texture* scaled_ = nullptr;
    ScaleSize scaled_size_;
    bool initialised_ = false;
    std::string error_;
};

// Writes the measured pacing to the file that MIRAX_PACING_LOG names.
void write_pacing_log(const char* path, const PacingStats& stats, const LiveAudio::Lateness& late_audio,
                      uint32_t audio_rate_hz, double audio_latency_ms) {
    std::FILE* f = std::fopen(path, "w");
    if (!f) {
        std::perror(path);
        return;
    }
    double tps = double(SDL_GetPerformanceFrequency());
    const auto& starts = stats.frame_starts;
    std::fprintf(f, "frames %zu\n", starts.size());
    if (starts.size() >= 2) {
        double seconds = double(starts.back() - starts.front()) / tps;
        double rate = double(starts.size() - 1) / seconds;
        double sum = 0;
        double sum_squares = 0;
        double least = 1e9;
        double most = 0;
        size_t late = 0;
        double period_ms = 1000.0 * VGA_DOTS_PER_FRAME / VGA_DOT_CLOCK_HZ;
        for (size_t i = 1; i < starts.size(); ++i) {
            double ms = 1000.0 * double(starts[i] - starts[i - 1]) / tps;
            sum += ms;
            sum_squares += ms * ms;
            least = std::min(least, ms);
            most = std::max(most, ms);
            if (ms > 1.5 * period_ms) ++late;
        }
        double n = double(starts.size() - 1);
        double mean = sum / n;
        std::fprintf(f, "seconds %.3f\nframe_rate_hz %.4f\ntarget_hz %.4f\n", seconds, rate,
                     double(VGA_DOT_CLOCK_HZ) / VGA_DOTS_PER_FRAME);
        std::fprintf(f, "interval_mean_ms %.4f\ninterval_stddev_ms %.4f\ninterval_min_ms %.4f\ninterval_max_ms %.4f\n",
                     mean, std::sqrt(std::max(0.0, sum_squares / n - mean * mean)), least, most);
        std::fprintf(f, "intervals_over_1.5_periods %zu\n", late);
    }
    std::fprintf(f, "renderer %s\npresents %llu\n", stats.renderer.c_str(),
                 static_cast<unsigned long long>(stats.presents));
    std::fprintf(f, "window_open_ms %.1f\naudio_open_ms %.1f\n",
                 1000.0 * double(stats.window_open - stats.program_start) / tps,
                 1000.0 * double(stats.audio_open - stats.program_start) / tps);
    if (stats.first_present) {
        std::fprintf(f, "first_picture_ms %.1f\n", 1000.0 * double(stats.first_present - stats.program_start) / tps);
    }
    std::fprintf(f, "audio_rate_hz %u\naudio_latency_ms %.1f\n", audio_rate_hz, audio_latency_ms);
    std::fprintf(f, "late_audio_writes %llu\n", static_cast<unsigned long long>(late_audio.writes));
    std::fprintf(f, "late_audio_writes_after_2s %llu\n",
                 static_cast<unsigned long long>(late_audio.writes - stats.late_audio_before_settled));
    std::fprintf(f, "worst_audio_lateness_ms %.2f\n",
                 audio_rate_hz ? 1000.0 * double(late_audio.worst_samples) / audio_rate_hz : 0.0);
    std::fclose(f);
}

// A closed standard stream would hand its number to the next file opened
// (the display connection, say), and the credits would go there: closed
// ones are opened on /dev/null instead.
void keep_standard_streams_open() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && open("/dev/null", O_RDWR) != fd) return;
    }
}

}  // namespace

int main(int, char**) {
    // Arguments are ignored, as on DOS.
    keep_standard_streams_open();
    PacingStats stats;
    stats.program_start = now_ticks();
    Display display;
    if (!display.open()) {
        std::fprintf(stderr, "mirax: %s\n", display.error().c_str());
        display.close();
        SDL_Quit();
        return 1;
    }

    stats.window_open = now_ticks();
    stats.renderer = display.renderer_name();
    FrameMailbox mailbox;
    KeyQueue keys;
    Pc pc;
    auto intro = std::make_unique<Intro>();
    uint64_t frame0 = now_ticks();
    // The sound follows the same frame clock as the picture.
    LiveAudio audio;
    audio.open(frame0);
    stats.audio_open = now_ticks();
    IntroPacer pacer(mailbox, keys, stats, frame0);
    ObserverTee observers(pacer, audio);
    pc.set_observer(&observers);

    std::atomic<bool> intro_done{false};
    uint8_t code = 0;
    std::thread intro_thread([&] {
        code = intro_main(pc, *intro);
        intro_done = true;
    });

    // SDL turns SIGINT and SIGTERM into a quit event, which ends the intro
    // the way Esc does.
    FramePicture frame;
    while (!intro_done) {
        display.poll(keys);
        if (mailbox.take(frame)) {
            display.show(frame);
            if (stats.presents++ == 0) stats.first_present = now_ticks();
            if (!stats.settled && frame.frame >= AUDIO_SETTLED_FRAME) {
                stats.settled = true;
                stats.late_audio_before_settled = audio.lateness().writes;
            }
        } else {
            SDL_Delay(1);
        }
    }
    intro_thread.join();
    pc.set_observer(nullptr);
    LiveAudio::Lateness late_audio = audio.lateness();
    uint32_t audio_rate = audio.rate_hz();
    double audio_latency = audio.latency_ms();
    audio.close();
    display.close();
    SDL_Quit();
    if (const char* log = std::getenv("MIRAX_PACING_LOG")) write_pacing_log(log, stats, late_audio, audio_rate, audio_latency);

    // The credits as DOS leaves them, the prompt's line below them. A closed
    // or broken standard output loses them but must not kill the program.
    signal(SIGPIPE, SIG_IGN);
    int rows = pc.cursor_row();
    std::string screen = isatty(STDOUT_FILENO) ? text_screen_ansi(pc.text_memory(), rows)
                                               : text_screen_utf8(pc.text_memory(), rows);
    // A reader that has gone is not told; any other failure is.
    errno = 0;
    const bool written = std::fwrite(screen.data(), 1, screen.size(), stdout) == screen.size();
    if ((std::fflush(stdout) != 0 || !written) && errno != EPIPE)
        std::fprintf(stderr, "mirax: cannot write the credits: %s\n", std::strerror(errno));
    return code;
}
