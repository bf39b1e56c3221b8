#include "sdl/display.h"

#include <SDL.h>
#include <unistd.h>

#include <cstring>

#include "intro/core/hardware.h"
#include "picture/dac_colour.h"

namespace mirax {

namespace {

// A VGA monitor shows 320x200 at 4:3: every pixel 1.2 times taller than wide.
constexpr int WINDOW_WIDTH = 960;
constexpr int WINDOW_HEIGHT = 720;
// The longest wait for an event once the window is gone.
constexpr int GONE_WINDOW_WAIT_MS = 5;

// A kernel graphics device (DRM render or card node, or NVIDIA's).
bool gpu_present() {
    for (const char* node : {"/dev/dri/renderD128", "/dev/dri/card0", "/dev/nvidia0"}) {
        if (access(node, F_OK) == 0) return true;
    }
    return false;
}

bool byte_mask(uint32_t mask) { return mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u || mask == 0xFF000000u; }

}  // namespace

DisplayWaker::DisplayWaker() : event_type_(SDL_RegisterEvents(1)) {}

void DisplayWaker::wake() {
    if (event_type_ == uint32_t(-1) || pending_.exchange(true)) return;
    SDL_Event event{};
    event.type = event_type_;
    if (SDL_PushEvent(&event) != 1) pending_ = false;
}

bool DisplayWaker::take(uint32_t event_type) {
    if (event_type != event_type_) return false;
    pending_ = false;
    return true;
}

bool Display::open() {
    if (!open_window()) return false;
    // Creating a renderer may have made the window anew (OpenGL needs a
    // visual of its own): the one guarded is the window as it stays.
    guard_.watch(window_);
    return true;
}

bool Display::open_window() {
    if (!init_video()) return false;
    window_ = SDL_CreateWindow("mirax", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WINDOW_WIDTH, WINDOW_HEIGHT,
                               SDL_WINDOW_RESIZABLE);
    if (!window_) return fail("cannot open a window");
    // Without a GPU device OpenGL could only be drawn by the processor: its
    // costly start-up is skipped and the processor's own path taken at once.
    const char* chosen = SDL_getenv("SDL_RENDER_DRIVER");
    const bool renderer_chosen = chosen && *chosen;
    // SDL's software renderer draws into the window surface, which would
    // otherwise be backed by OpenGL too: drawn by the processor that costs
    // more, and a swap to a window another client destroyed can keep Mesa
    // busy for seconds before the window's end is seen.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (renderer_chosen || gpu_present()) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
        if (renderer_ && !renderer_chosen && opengl_in_software()) {
            // OpenGL drawn by the processor (Mesa's llvmpipe) has no real
            // vsync and keeps every core busy, which shakes the intro's
            // frame clock; the processor's own path is far cheaper.
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
    }
    if (!renderer_ && !renderer_chosen && open_surface()) return true;
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return fail("cannot create a renderer");
    picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, MODE13H_WIDTH,
                                 MODE13H_HEIGHT);
    if (!picture_) return fail("cannot create a texture");
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    return true;
}

void Display::close() {
    if (scaled_) SDL_DestroyTexture(scaled_);
    if (picture_) SDL_DestroyTexture(picture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    scaled_ = picture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    initialised_ = false;
    guard_.release();
}

std::string Display::renderer_name() const {
    if (!renderer_) return "window surface";
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "";
}

void Display::wait(WindowInput& input, DisplayWaker& waker) {
    SDL_Event event;
    // A window that is gone takes no wake-up events (SDL sends them to it):
    // the waker's could be lost, so the wait is bounded from then on.
    if (guard_.gone() ? !SDL_WaitEventTimeout(&event, GONE_WINDOW_WAIT_MS) : !SDL_WaitEvent(&event)) return;
    // Each toggle holds this thread for tens of milliseconds while the
    // display server resizes the window: the Alt+Enters that came
    // meanwhile fold into one toggle, or none when they are even.
    bool toggle_fullscreen = false;
    do {
        if (waker.take(event.type)) continue;
        if (event.type == SDL_QUIT || guard_.gone(event)) {
            input.closed();
        } else if (event.type == SDL_WINDOWEVENT) {
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) input.closed();
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resized_ = true;
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED) exposed_ = true;
        } else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
            // A key held down repeats; the intro and the toggle take only
            // its press.
            if (event.key.repeat) continue;
            const SDL_Keysym& key = event.key.keysym;
            if (event.type == SDL_KEYDOWN && key.sym == SDLK_RETURN && (key.mod & KMOD_ALT)) {
                toggle_fullscreen = !toggle_fullscreen;
                return_taken_ = true;
                input.chord_taken();
                continue;
            }
            if (event.type == SDL_KEYUP && key.sym == SDLK_RETURN && return_taken_) {
                return_taken_ = false;
                continue;
            }
            input.key(key.scancode, event.type == SDL_KEYUP);
        }
    } while (SDL_PollEvent(&event));
    if (toggle_fullscreen && !guard_.gone()) {
        bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        ++fullscreen_toggles_;
    }
    // An error about a destroyed window may come back before the event.
    if (guard_.gone()) input.closed();
}

bool Display::show(const uint8_t* pixels, const uint8_t* dac_rgb6) {
    if (shown_any_ && std::memcmp(pixels, shown_pixels_.data(), shown_pixels_.size()) == 0 &&
        std::memcmp(dac_rgb6, shown_dac_.data(), shown_dac_.size()) == 0) {
        return refresh();
    }
    // The DAC's colours, once per frame, and which of them changed.
    uint8_t colour_changed[DAC_COLOURS];
    for (int i = 0; i < DAC_COLOURS; ++i) {
        uint32_t colour = dac_colour(dac_rgb6 + i * 3, COLOUR_ARGB);
        colour_changed[i] = colour != colours_[i];
        colours_[i] = colour;
    }
    // A line looks different when its indices changed or one of its colours
    // did; only those are drawn again where the surface still holds the
    // picture before.
    for (int y = 0; y < MODE13H_HEIGHT; ++y) {
        const uint8_t* line = pixels + y * MODE13H_WIDTH;
        uint8_t changed = std::memcmp(line, shown_pixels_.data() + y * MODE13H_WIDTH, MODE13H_WIDTH) != 0;
        for (int x = 0; x < MODE13H_WIDTH && !changed; ++x) changed = colour_changed[line[x]];
        changed_lines_[y] = changed;
    }
    std::memcpy(shown_pixels_.data(), pixels, shown_pixels_.size());
    std::memcpy(shown_dac_.data(), dac_rgb6, shown_dac_.size());
    shown_any_ = true;
    return present(true);
}

bool Display::refresh() {
    if (!shown_any_ || !(resized_ || exposed_)) return false;
    return present(resized_);
}

bool Display::present(bool redraw) {
    resized_ = exposed_ = false;
    if (guard_.gone()) return false;
    return renderer_ ? present_with_renderer(redraw) : present_surface(redraw);
}

// The processor's path: the window surface, written by LetterboxScaler. It
// needs 32-bit pixels with 8-bit channels, which X11 and Wayland give.
bool Display::open_surface() {
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->format->BytesPerPixel != 4 || !byte_mask(surface->format->Rmask) ||
        !byte_mask(surface->format->Gmask) || !byte_mask(surface->format->Bmask)) {
        return false;
    }
    surface_format_ = surface->format->format;
    return true;
}

bool Display::present_surface(bool redraw) {
    // A resized window gets a new surface here.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->format->format != surface_format_) return false;
    if (surface->w != surface_width_ || surface->h != surface_height_ || surface->pixels != surface_pixels_) {
        scaler_.resize(surface->w, surface->h);
        surface_width_ = surface->w;
        surface_height_ = surface->h;
        surface_pixels_ = surface->pixels;
        surface_current_ = false;
        redraw = true;
    }
    if (!redraw) return SDL_UpdateWindowSurface(window_) == 0;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        surface_current_ = false;
        return false;
    }
    for (int i = 0; i < DAC_COLOURS; ++i) {
        surface_colours_[i] =
            SDL_MapRGB(surface->format, uint8_t(colours_[i] >> 16), uint8_t(colours_[i] >> 8), uint8_t(colours_[i]));
    }
    // Only the changed lines, where the surface holds the picture before.
    LetterboxScaler::Lines lines =
        scaler_.draw(shown_pixels_.data(), surface_colours_, static_cast<uint32_t*>(surface->pixels),
                     size_t(surface->pitch) / 4, surface_current_ ? changed_lines_ : nullptr);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    surface_current_ = true;
    if (lines.end <= lines.first) return true;
    // The display server is handed only the band that was drawn.
    SDL_Rect band{0, lines.first, surface->w, lines.end - lines.first};
    if (SDL_UpdateWindowSurfaceRects(window_, &band, 1) == 0) return true;
    surface_current_ = false;
    return false;
}

bool Display::present_with_renderer(bool redraw) {
    if (redraw) upload();
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    PixelRect box = aspect_area(w, h);
    SDL_Rect area{box.x, box.y, box.width, box.height};
    SDL_Texture* source = scaled_for(area.w, area.h) ? scaled_ : picture_;
    if (source == scaled_) {
        SDL_SetRenderTarget(renderer_, scaled_);
        SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, source, nullptr, &area);
    SDL_RenderPresent(renderer_);
    return true;
}

// A window needs a display server. SDL would fall back to its offscreen
// driver and run with nothing shown, so only the drivers of a display that
// the environment names are tried, unless SDL_VIDEODRIVER picks one.
bool Display::init_video() {
    if (SDL_Init(SDL_INIT_EVENTS) != 0) return fail("cannot initialise SDL");
    guard_.install();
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

bool Display::fail(const char* what) {
    error_ = std::string(what) + ": " + SDL_GetError();
    return false;
}

// True when the renderer is OpenGL and the driver rasterises on the
// processor.
bool Display::opengl_in_software() const {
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

// The integer-scaled intermediate picture for this area; false when the
// renderer cannot draw into textures (then the picture goes straight to the
// area, nearest neighbour).
bool Display::scaled_for(int area_width, int area_height) {
    if (!SDL_RenderTargetSupported(renderer_) || area_width <= 0 || area_height <= 0) return false;
    ScaleSize factor = integer_prescale(MODE13H_WIDTH, MODE13H_HEIGHT, area_width, area_height);
    ScaleSize size{MODE13H_WIDTH * factor.width, MODE13H_HEIGHT * factor.height};
    if (scaled_ && size.width == scaled_size_.width && size.height == scaled_size_.height) return true;
    if (scaled_) SDL_DestroyTexture(scaled_);
    scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, size.width, size.height);
    if (!scaled_) return false;
    SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
    scaled_size_ = size;
    return true;
}

void Display::upload() {
    void* texture = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture_, nullptr, &texture, &pitch) != 0) return;
    for (int y = 0; y < MODE13H_HEIGHT; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texture) + y * pitch);
        const uint8_t* source = shown_pixels_.data() + y * MODE13H_WIDTH;
        for (int x = 0; x < MODE13H_WIDTH; ++x) row[x] = colours_[source[x]];
    }
    SDL_UnlockTexture(picture_);
}

}  // namespace mirax
