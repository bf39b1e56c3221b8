// Key bytes from the window to the keyboard controller, in order: the
// window's thread pushes set-1 codes, the intro's thread delivers them at
// its next frame.
#pragma once

#include <stdint.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "apps/player/scan_codes.h"
#include "pc/virtual_pc.h"
#include "sdl/display.h"

namespace mirax {

class KeyQueue : public WindowInput {
public:
    void key(int usb_usage, bool released) override {
        uint8_t code = usb_usage_to_set1(usb_usage);
        if (code != 0) push(released ? uint8_t(code | SCAN_BREAK_BIT) : code);
    }
    // Closing the window is pressing Esc, and no later key undoes it.
    void closed() override { closing_ = true; }

    void push(uint8_t code) {
        std::lock_guard<std::mutex> lock(mutex_);
        codes_.push_back(code);
    }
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

}  // namespace mirax
