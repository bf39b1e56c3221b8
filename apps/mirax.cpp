// mirax: the intro in a window on the virtual PC, paced at the 70.086 Hz of
// mode 13h, with the credits printed to the terminal on exit.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "frontend/scan_codes.h"
#include "frontend/text_screen.h"
#include "intro/core/intro.h"
#include "intro/core/services.h"
#include "pc/virtual_pc.h"

namespace {

using namespace mirax;

constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 200;
// A VGA monitor shows 320x200 at 4:3: every pixel 1.2 times taller than wide.
constexpr int WINDOW_WIDTH = 960;
constexpr int WINDOW_HEIGHT = 720;

// Shows every finished frame, paces the frames to the VGA's refresh, and
// turns SDL key events into scan codes at port 60h.
class WindowObserver : public PcObserver {
public:
    bool open() {
        if (!init_video()) return false;
        window_ = SDL_CreateWindow("mirax", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WINDOW_WIDTH,
                                   WINDOW_HEIGHT, SDL_WINDOW_RESIZABLE);
        if (!window_) return fail("cannot open a window");
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) return fail("cannot create a renderer");
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     PICTURE_WIDTH, PICTURE_HEIGHT);
        if (!texture_) return fail("cannot create a texture");
        start_ticks_ = SDL_GetPerformanceCounter();
        return true;
    }

    void close() {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        SDL_Quit();
    }

    const std::string& error() const { return error_; }

    void on_retrace(Pc& pc, uint32_t frames_done) override {
        present(pc);
        wait_for_frame(frames_done + 1);
        poll_events(pc);
    }

private:
    // A window needs a display server. SDL would fall back to its offscreen
    // driver and run with nothing shown, so only the drivers of a display
    // that the environment names are tried, unless SDL_VIDEODRIVER picks one.
    bool init_video() {
        if (SDL_Init(SDL_INIT_EVENTS) != 0) return fail("cannot initialise SDL");
        if (SDL_getenv("SDL_VIDEODRIVER")) {
            return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 || fail("cannot initialise video");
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
            const char* name = c.name;
            if (!name || !*name) continue;
            SDL_SetHint(SDL_HINT_VIDEODRIVER, c.driver);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
            reasons += std::string(reasons.empty() ? "" : "; ") + "display " + name + ": " + SDL_GetError();
        }
        error_ = "cannot open a display (" + reasons + ")";
        return false;
    }

    bool fail(const char* what) {
        error_ = std::string(what) + ": " + SDL_GetError();
        return false;
    }

    void present(Pc& pc) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
            uint32_t colours[256];
            const auto& dac = pc.dac();
            for (int i = 0; i < 256; ++i) {
                auto scale = [](uint8_t v) { return uint32_t((v * 255 + 31) / 63); };
                colours[i] = 0xFF000000u | scale(dac[i * 3]) << 16 | scale(dac[i * 3 + 1]) << 8 |
                             scale(dac[i * 3 + 2]);
            }
            const uint8_t* video = pc.video_memory();
            for (int y = 0; y < PICTURE_HEIGHT; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
                for (int x = 0; x < PICTURE_WIDTH; ++x) row[x] = colours[video[y * PICTURE_WIDTH + x]];
            }
            SDL_UnlockTexture(texture_);
        }
        int w = 0;
        int h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        // Largest 4:3 rectangle in the window, black bars around it.
        SDL_Rect target{0, 0, w, h};
        if (w * 3 > h * 4) {
            target.w = h * 4 / 3;
            target.x = (w - target.w) / 2;
        } else {
            target.h = w * 3 / 4;
            target.y = (h - target.h) / 2;
        }
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &target);
        SDL_RenderPresent(renderer_);
    }

    // Frame n starts n * 800 * 449 dot clocks after the first.
    void wait_for_frame(uint32_t frame) {
        uint64_t frequency = SDL_GetPerformanceFrequency();
        uint64_t due = start_ticks_ + uint64_t(frame) * VGA_DOTS_PER_FRAME * frequency / VGA_DOT_CLOCK_HZ;
        for (;;) {
            uint64_t now = SDL_GetPerformanceCounter();
            if (now >= due) break;
            uint64_t left_ms = (due - now) * 1000 / frequency;
            if (left_ms > 1) SDL_Delay(uint32_t(left_ms - 1));
        }
    }

    void poll_events(Pc& pc) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                closing_ = true;
            } else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
                const SDL_Keysym& key = event.key.keysym;
                if (event.type == SDL_KEYDOWN && key.sym == SDLK_RETURN && (key.mod & KMOD_ALT)) {
                    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                    continue;
                }
                uint8_t code = usb_usage_to_set1(key.scancode);
                if (code == 0 || event.key.repeat) continue;
                pc.key_byte(event.type == SDL_KEYUP ? uint8_t(code | SCAN_BREAK_BIT) : code);
            }
        }
        // Closing the window is pressing Esc, and no later key undoes it.
        if (closing_) pc.key_byte(ESC_MAKE_CODE);
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    uint64_t start_ticks_ = 0;
    bool closing_ = false;
    std::string error_;
};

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
    // Arguments are ignored, as on DOS. A reader that leaves the pipe early
    // must not kill the program before it has written what it can: the
    // write fails instead. SIGINT and SIGTERM reach the window's event queue
    // as SDL_QUIT (SDL's own handlers), and end the intro as Esc does.
    std::signal(SIGPIPE, SIG_IGN);
    keep_standard_streams_open();
    WindowObserver window;
    if (!window.open()) {
        std::fprintf(stderr, "mirax: %s\n", window.error().c_str());
        window.close();
        return 1;
    }
    Pc pc;
    auto intro = std::make_unique<Intro>();
    pc.set_observer(&window);
    uint8_t code = intro_main(pc, *intro);
    pc.set_observer(nullptr);
    window.close();

    // The credits as DOS leaves them, the prompt's line below them.
    int rows = pc.cursor_row();
    std::string screen = isatty(STDOUT_FILENO) ? text_screen_ansi(pc.text_memory(), rows)
                                               : text_screen_utf8(pc.text_memory(), rows);
    errno = 0;
    const bool written = std::fwrite(screen.data(), 1, screen.size(), stdout) == screen.size();
    if ((std::fflush(stdout) != 0 || !written) && errno != EPIPE)
        std::fprintf(stderr, "mirax: cannot write the credits: %s\n", std::strerror(errno));
    return code;
}
