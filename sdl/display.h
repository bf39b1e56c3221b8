// The player's window through SDL2: opens it on the display the environment
// names, picks a renderer, shows mode-13h frames at 4:3 with sharp pixels and
// hands key presses and the closing of the window to a WindowInput.
#pragma once

#include <stdint.h>

#include <string>

#include "picture/sharp_scale.h"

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
    // The window was closed, or the process was asked to stop.
    virtual void closed() = 0;
};

// The picture is scaled with sharp pixels: nearest neighbour to the largest
// integer multiple of 320x200 that fits the 4:3 area, then linearly to that
// area, with black bars around it.
class Display {
public:
    Display() = default;
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;
    ~Display() { close(); }

    // False with error() set when there is no display, window or renderer.
    bool open();
    void close();

    const std::string& error() const { return error_; }
    std::string renderer_name() const;

    // Window events. Alt+Enter toggles full screen; the keys go to `input`.
    void poll(WindowInput& input);
    // Shows one frame: MODE13H_BYTES colour indices and the 6-bit DAC.
    void show(const uint8_t* pixels, const uint8_t* dac_rgb6);

private:
    bool init_video();
    bool fail(const char* what);
    bool opengl_in_software() const;
    bool scaled_for(int area_width, int area_height);
    void upload(const uint8_t* pixels, const uint8_t* dac_rgb6);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_ = nullptr;
    SDL_Texture* scaled_ = nullptr;
    ScaleSize scaled_size_;
    bool initialised_ = false;
    std::string error_;
};

}  // namespace mirax
