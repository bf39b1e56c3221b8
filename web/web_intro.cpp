// The intro in a web page: the intro and the virtual PC, unchanged, with an
// observer that keeps the last frames for the page to draw, collects the
// register writes for the sound worklet, and at every retrace asks the page
// whether the next frame is due yet. When it is not, the page's web_wait
// suspends the whole call stack (Asyncify) and resumes it on a later
// animation frame, so the intro's own retrace loop paces it.
//
// The exports are plain C, called from page.js.

#include <emscripten.h>
#include <stdint.h>
#include <string.h>

#include <array>
#include <vector>

#include "intro/core/hardware.h"
#include "intro/intro.h"
#include "pc/keyboard_queue.h"
#include "pc/scan_codes.h"
#include "pc/virtual_pc.h"
#include "picture/dac_colour.h"
#include "text/text_screen.h"
#include "text/text_screen_image.h"
#include "web/dom_key_codes.h"

extern "C" {
// Returns when frame `frames_done` may be followed by the next one; may
// suspend the intro until then.
void web_wait(uint32_t frames_done);
}

namespace {

constexpr size_t FRAME_PIXELS = mirax::MODE13H_BYTES;
// Frames kept for drawing: the intro runs ahead of the picture by the
// page's look-ahead (a quarter of a second) plus the audio output latency.
constexpr uint32_t KEPT_FRAMES = 48;

struct FrameSnapshot {
    std::array<uint8_t, FRAME_PIXELS> indices{};
    std::array<uint8_t, mirax::DAC_BYTES> dac{};
};

class WebObserver : public mirax::PcObserver {
public:
    void on_retrace(mirax::Pc& pc, uint32_t frames_done) override {
        FrameSnapshot& slot = frames_[frames_done % KEPT_FRAMES];
        memcpy(slot.indices.data(), pc.video_memory(), FRAME_PIXELS);
        slot.dac = pc.dac();
        latest_frame_ = frames_done;
        have_frame_ = true;
        web_wait(frames_done);
    }

    void on_opl_write(uint32_t frame, uint8_t reg, uint8_t value) override {
        writes_.push_back(frame);
        writes_.push_back(uint32_t(reg) << 8 | value);
    }

    // Frame `frame` as 320x200 RGBA, or nullptr when it is not kept.
    const uint8_t* frame_rgba(uint32_t frame) {
        if (!have_frame_ || frame > latest_frame_ || latest_frame_ - frame >= KEPT_FRAMES) return nullptr;
        const FrameSnapshot& slot = frames_[frame % KEPT_FRAMES];
        uint32_t colours[mirax::DAC_COLOURS];
        mirax::dac_colours(slot.dac.data(), mirax::COLOUR_RGBA_BYTES, colours);
        // Whole words, one a pixel: WebAssembly is little-endian, so each
        // word's bytes are red, green, blue, alpha in memory order.
        for (size_t i = 0; i < FRAME_PIXELS; ++i) rgba_[i] = colours[slot.indices[i]];
        return reinterpret_cast<const uint8_t*>(rgba_.data());
    }

    uint32_t latest_frame() const { return latest_frame_; }
    std::vector<uint32_t>& writes() { return writes_; }

private:
    std::array<FrameSnapshot, KEPT_FRAMES> frames_{};
    std::array<uint32_t, FRAME_PIXELS> rgba_{};
    uint32_t latest_frame_ = 0;
    bool have_frame_ = false;
    // Register writes not yet taken by the page: frame, then reg << 8 | value.
    std::vector<uint32_t> writes_;
};

// One run of the intro: a fresh machine, a fresh intro state and an empty
// keyboard.
struct WebRun {
    mirax::Pc pc;
    mirax::Intro intro;
    WebObserver observer;
    mirax::KeyboardQueue keys;
};

// The run in progress or the last one; replaced by the next web_run.
WebRun* run = nullptr;
std::vector<uint8_t> exit_rgba;
char key_name[32] = {};

}  // namespace

extern "C" {

// Runs the intro from start-up to its exit and returns its return code.
// Called through Asyncify: the page's promise resolves when it returns.
EMSCRIPTEN_KEEPALIVE int web_run() {
    delete run;
    run = new WebRun();
    exit_rgba.clear();
    run->pc.set_observer(&run->observer);
    return mirax::intro_main(run->pc, run->intro);
}

// The keyboard, as the window's (pc/keyboard_queue.h): web_key_press queues
// one set-1 byte (0 when the keyboard's buffer is full and it is lost, or
// no intro runs); web_keys_deliver, at a retrace, puts the next one into
// port 60h once the last one has been read; web_keys_clear drops those
// waiting.
EMSCRIPTEN_KEEPALIVE int web_key_press(uint8_t scan_code) { return run && run->keys.push(scan_code) ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void web_keys_deliver() {
    if (run) run->keys.deliver(run->pc);
}
EMSCRIPTEN_KEEPALIVE void web_keys_clear() {
    if (run) run->keys.clear();
}
EMSCRIPTEN_KEEPALIVE uint32_t web_keys_waiting() { return run ? run->keys.waiting() : 0; }

EMSCRIPTEN_KEEPALIVE const uint8_t* web_frame_rgba(uint32_t frame) {
    return run ? run->observer.frame_rgba(frame) : nullptr;
}
// The sizes of the pictures in pixels: a frame (mode 13h) and the exit screen.
EMSCRIPTEN_KEEPALIVE uint32_t web_frame_width() { return mirax::MODE13H_WIDTH; }
EMSCRIPTEN_KEEPALIVE uint32_t web_frame_height() { return mirax::MODE13H_HEIGHT; }
EMSCRIPTEN_KEEPALIVE uint32_t web_exit_screen_width() { return mirax::TEXT_IMAGE_WIDTH; }
EMSCRIPTEN_KEEPALIVE uint32_t web_exit_screen_height() { return mirax::TEXT_IMAGE_HEIGHT; }

EMSCRIPTEN_KEEPALIVE uint32_t web_latest_frame() { return run ? run->observer.latest_frame() : 0; }

// The register writes made since the last web_take_writes, as pairs of
// words (frame, reg << 8 | value); web_write_words() words in all.
EMSCRIPTEN_KEEPALIVE const uint32_t* web_writes() { return run ? run->observer.writes().data() : nullptr; }
EMSCRIPTEN_KEEPALIVE uint32_t web_write_words() { return run ? uint32_t(run->observer.writes().size()) : 0; }
EMSCRIPTEN_KEEPALIVE void web_take_writes() {
    if (run) run->observer.writes().clear();
}

// After the intro has exited: the 80x25 text screen drawn with the VGA font
// as 640x400 RGBA, or nullptr while it runs (or without a font).
EMSCRIPTEN_KEEPALIVE const uint8_t* web_exit_screen_rgba() {
    if (!run || !run->pc.exited()) return nullptr;
    if (exit_rgba.empty()) {
        std::vector<uint8_t> rgb;
        if (!mirax::render_text_screen(run->pc.text_memory(), rgb).empty()) return nullptr;
        exit_rgba.resize(size_t(mirax::TEXT_IMAGE_WIDTH) * mirax::TEXT_IMAGE_HEIGHT * 4);
        for (size_t i = 0, j = 0; i < rgb.size(); i += 3, j += 4) {
            exit_rgba[j] = rgb[i];
            exit_rgba[j + 1] = rgb[i + 1];
            exit_rgba[j + 2] = rgb[i + 2];
            exit_rgba[j + 3] = 0xFF;
        }
    }
    return exit_rgba.data();
}

// After the intro has exited: the 80x25 text screen as DOS leaves it, a
// character and its attribute for each cell, or nullptr while it runs.
EMSCRIPTEN_KEEPALIVE const uint8_t* web_text_screen() {
    return run && run->pc.exited() ? run->pc.text_memory() : nullptr;
}

// The frame rate as a fraction: numerator / denominator frames a second.
EMSCRIPTEN_KEEPALIVE uint32_t web_frame_rate_numerator() { return mirax::FRAME_RATE_NUMERATOR; }
EMSCRIPTEN_KEEPALIVE uint32_t web_frame_rate_denominator() { return mirax::FRAME_RATE_DENOMINATOR; }

// The text-mode colour `index` (0..15) as 0xRRGGBB.
EMSCRIPTEN_KEEPALIVE uint32_t web_text_colour(int index) {
    uint8_t rgb[3] = {};
    mirax::text_colour_rgb(index & 15, rgb);
    return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
}

// The set-1 make code of the key whose KeyboardEvent.code the page has
// written into web_key_name() (ASCII, NUL-terminated), or 0 when the
// keyboard sends none for it.
EMSCRIPTEN_KEEPALIVE char* web_key_name() { return key_name; }
EMSCRIPTEN_KEEPALIVE uint32_t web_scan_code() {
    key_name[sizeof key_name - 1] = 0;
    return mirax::usb_usage_to_set1(mirax::dom_code_to_usb_usage(key_name));
}
EMSCRIPTEN_KEEPALIVE uint32_t web_key_name_bytes() { return sizeof key_name; }
EMSCRIPTEN_KEEPALIVE uint32_t web_break_bit() { return mirax::SCAN_BREAK_BIT; }

// Where DOS leaves the cursor: row << 8 | column, and the attribute of
// that cell (whose colour the cursor takes) in bits 16..23.
EMSCRIPTEN_KEEPALIVE uint32_t web_cursor() {
    if (!run) return 0;
    const mirax::Pc& pc = run->pc;
    size_t cell = (size_t(pc.cursor_row()) * mirax::TEXT_COLUMNS + pc.cursor_column()) * 2;
    uint8_t attribute = cell + 1 < size_t(mirax::TEXT_SCREEN_BYTES) ? pc.text_memory()[cell + 1] : 0x07;
    return uint32_t(attribute) << 16 | uint32_t(pc.cursor_row()) << 8 | pc.cursor_column();
}

}  // extern "C"
