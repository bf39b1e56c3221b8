// Key bytes from the window to the keyboard controller, in order, as the
// controller hands them on (pc/keyboard_queue.h: each byte stays in port
// 60h until the intro has read it), shared between the window's thread,
// which pushes, and the intro's, which delivers.
#pragma once

#include <stdint.h>

#include <atomic>
#include <mutex>

#include "intro/core/hardware.h"
#include "pc/keyboard_queue.h"
#include "pc/virtual_pc.h"

namespace mirax {

class KeyQueue {
public:
    void push(uint8_t code) {
        std::lock_guard<std::mutex> lock(mutex_);
        codes_.push(code);  // a code beyond the keyboard's buffer is lost, as there
    }
    // Takes back the last code pushed if it still waits (KeyboardQueue::take_back).
    bool take_back(uint8_t code) {
        std::lock_guard<std::mutex> lock(mutex_);
        return codes_.take_back(code);
    }
    // Closing the window is pressing Esc, and no later key undoes it.
    void close() { closing_ = true; }
    // Called by the intro's thread before each frame.
    void deliver(Pc& pc) {
        std::lock_guard<std::mutex> lock(mutex_);
        codes_.deliver(pc);
        if (closing_) pc.key_byte(ESC_MAKE_CODE);
    }

private:
    std::mutex mutex_;
    KeyboardQueue codes_;
    std::atomic<bool> closing_{false};
};

}  // namespace mirax
