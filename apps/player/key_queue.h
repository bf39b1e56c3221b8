// Key bytes from the window to the keyboard controller, in order.
//
// The keyboard's data port (60h) holds one byte, and the intro reads it once
// a frame. A tap whose press and release both arrive between two reads would
// leave only the release there, and the press would be lost. So a make code
// stays in the port until the intro has read it at least once; the codes
// after it wait for the next delivery. Break codes need no such wait: what
// the intro acts on are presses. As in the keyboard, at most
// KEYBOARD_BUFFER_CODES wait, and a code that comes while they do is lost.
#pragma once

#include <stdint.h>

#include <atomic>
#include <deque>
#include <mutex>

#include "intro/core/hardware.h"
#include "intro/core/services.h"
#include "pc/scan_codes.h"
#include "pc/virtual_pc.h"

namespace mirax {

class KeyQueue {
public:
    void push(uint8_t code) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (codes_.size() < KEYBOARD_BUFFER_CODES) codes_.push_back(code);
    }
    // Closing the window is pressing Esc, and no later key undoes it.
    void close() { closing_ = true; }
    // Called by the intro's thread before each frame.
    void deliver(Pc& pc) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!holding_make_ || pc.key_reads() != reads_at_make_) {
            holding_make_ = false;
            while (!codes_.empty()) {
                const uint8_t code = codes_.front();
                codes_.pop_front();
                pc.key_byte(code);
                if (!(code & SCAN_BREAK_BIT)) {
                    holding_make_ = true;
                    reads_at_make_ = pc.key_reads();
                    break;
                }
            }
        }
        if (closing_) pc.key_byte(ESC_MAKE_CODE);
    }

private:
    std::mutex mutex_;
    std::deque<uint8_t> codes_;
    bool holding_make_ = false;
    uint64_t reads_at_make_ = 0;
    std::atomic<bool> closing_{false};
};

}  // namespace mirax
