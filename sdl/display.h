// The player's window through SDL2: opens it on the display the environment
// names, picks a renderer (or none), shows mode-13h frames at 4:3 with sharp
// pixels and hands key presses and the closing of the window to a
// WindowInput. Its thread sleeps until an event arrives or a DisplayWaker
// wakes it.
#pragma once

#include <stdint.h>

#include <array>
#include <atomic>
#include <string>

#include "intro/core/hardware.h"
#include "picture/letterbox_scale.h"
#include "picture/sharp_scale.h"
#include "sdl/window_guard.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace mirax {

// Where the window's input goes, on the thread that polls the window.
class WindowInput {
public:
    virtual ~WindowInput() = default;
    // A key went down or up (repeats are not passed on): its USB HID usage
    // id, which SDL's scancodes share.
    virtual void key(int usb_usage, bool released) = 0;
    // The window was closed (or destroyed by another program), or the
    // process was asked to stop.
    virtual void closed() = 0;
    // Alt+Enter went to the window, not to the intro: the Alt press of the
    // chord is taken back where it has not been handed on yet (and then
    // its release too), so that a flood of them cannot fill the keyboard's
    // buffer ahead of an Esc.
    virtual void chord_taken() = 0;
};

// Wakes the window's thread from another thread: one SDL user event at a
// time, pushed only once the last one has been taken.
class DisplayWaker {
public:
    DisplayWaker();
    void wake();
    // Window thread: whether an event is the waker's (it is then taken).
    bool take(uint32_t event_type);

private:
    uint32_t event_type_;
    std::atomic<bool> pending_{false};
};

// The picture is scaled with sharp pixels: nearest neighbour to the largest
// integer multiple of 320x200 that fits the 4:3 area, then linearly to that
// area, with black bars around it. With a GPU the renderer does both steps;
// without one (or with OpenGL drawn by the processor) LetterboxScaler writes
// the window surface in one pass.
class Display {
public:
    Display() = default;
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;
    ~Display() { close(); }

    // False with error() set when there is no display, window or renderer.
    [[nodiscard]] bool open();
    void close();

    const std::string& error() const { return error_; }
    std::string renderer_name() const;

    // Sleeps until the window has an event or `waker` is woken, then handles
    // every pending event. Alt+Enter toggles full screen (once for all the
    // pending ones, none for an even number; held down, once); the keys go
    // to `input`.
    void wait(WindowInput& input, DisplayWaker& waker);
    // How many times the window went into or out of full screen.
    uint64_t fullscreen_toggles() const { return fullscreen_toggles_; }
    // Shows one frame (MODE13H_BYTES colour indices and the 6-bit DAC)
    // unless it is the picture already on screen. Returns true if it
    // presented.
    bool show(const uint8_t* pixels, const uint8_t* dac_rgb6);
    // Presents the picture again where the window lost it (resized or
    // uncovered since); with nothing lost it does no work.
    bool refresh();

private:
    [[nodiscard]] bool open_window();
    [[nodiscard]] bool init_video();
    [[nodiscard]] bool fail(const char* what);
    bool opengl_in_software() const;
    [[nodiscard]] bool open_surface();
    bool present(bool redraw);
    bool present_surface(bool redraw);
    bool present_with_renderer(bool redraw);
    bool scaled_for(int area_width, int area_height);
    void upload();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_ = nullptr;
    SDL_Texture* scaled_ = nullptr;
    ScaleSize scaled_size_;
    bool initialised_ = false;
    WindowGuard guard_;
    std::string error_;

    // The picture on screen and its colours as 0xAARRGGBB.
    std::array<uint8_t, MODE13H_BYTES> shown_pixels_{};
    std::array<uint8_t, DAC_COLOURS * 3> shown_dac_{};
    uint32_t colours_[DAC_COLOURS] = {};
    bool shown_any_ = false;
    bool return_taken_ = false;  // the Enter of an Alt+Enter is down: its release is the window's too
    bool resized_ = false;
    bool exposed_ = false;
    uint64_t fullscreen_toggles_ = 0;

    // The window surface when there is no renderer.
    LetterboxScaler scaler_{MODE13H_WIDTH, MODE13H_HEIGHT};
    uint32_t surface_format_ = 0;
    uint32_t surface_colours_[DAC_COLOURS] = {};
    int surface_width_ = 0;
    int surface_height_ = 0;
    void* surface_pixels_ = nullptr;
    bool surface_current_ = false;  // it holds the picture shown before
    uint8_t changed_lines_[MODE13H_HEIGHT] = {};
};

}  // namespace mirax
