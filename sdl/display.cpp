#include "sdl/display.h"

#include <SDL.h>
#include <unistd.h>

#include "intro/core/hardware.h"
#include "picture/png_image.h"

namespace mirax {

namespace {

// A VGA monitor shows 320x200 at 4:3: every pixel 1.2 times taller than wide.
constexpr int WINDOW_WIDTH = 960;
constexpr int WINDOW_HEIGHT = 720;

// A kernel graphics device (DRM render or card node, or NVIDIA's).
bool gpu_present() {
    for (const char* node : {"/dev/dri/renderD128", "/dev/dri/card0", "/dev/nvidia0"}) {
        if (access(node, F_OK) == 0) return true;
    }
    return false;
}

SDL_Rect aspect_area(int w, int h) {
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

}  // namespace

bool Display::open() {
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
                                 MODE13H_WIDTH, MODE13H_HEIGHT);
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
}

std::string Display::renderer_name() const {
    SDL_RendererInfo info{};
    return renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "";
}

void Display::poll(WindowInput& input) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            input.closed();
        } else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
            const SDL_Keysym& key = event.key.keysym;
            if (event.type == SDL_KEYDOWN && key.sym == SDLK_RETURN && (key.mod & KMOD_ALT)) {
                bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                continue;
            }
            if (event.key.repeat) continue;
            input.key(key.scancode, event.type == SDL_KEYUP);
        }
    }
}

void Display::show(const uint8_t* pixels, const uint8_t* dac_rgb6) {
    upload(pixels, dac_rgb6);
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_Rect area = aspect_area(w, h);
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
}

// A window needs a display server. SDL would fall back to its offscreen
// driver and run with nothing shown, so only the drivers of a display that
// the environment names are tried, unless SDL_VIDEODRIVER picks one.
bool Display::init_video() {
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
    scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, size.width,
                                size.height);
    if (!scaled_) return false;
    SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
    scaled_size_ = size;
    return true;
}

void Display::upload(const uint8_t* pixels, const uint8_t* dac_rgb6) {
    uint32_t colours[DAC_COLOURS];
    for (int i = 0; i < DAC_COLOURS; ++i) {
        colours[i] = 0xFF000000u | uint32_t(dac_to_8bit(dac_rgb6[i * 3])) << 16 |
                     uint32_t(dac_to_8bit(dac_rgb6[i * 3 + 1])) << 8 | dac_to_8bit(dac_rgb6[i * 3 + 2]);
    }
    void* texture = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture_, nullptr, &texture, &pitch) != 0) return;
    for (int y = 0; y < MODE13H_HEIGHT; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texture) + y * pitch);
        const uint8_t* source = pixels + y * MODE13H_WIDTH;
        for (int x = 0; x < MODE13H_WIDTH; ++x) row[x] = colours[source[x]];
    }
    SDL_UnlockTexture(picture_);
}

}  // namespace mirax
