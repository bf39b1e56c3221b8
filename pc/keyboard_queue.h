// Key bytes from a host's keyboard to the virtual PC's keyboard controller,
// handed on as the controller hands them on: its data port (60h) keeps a
// byte until the program has read it, and only then takes the next one
// from the keyboard. Make and break codes alike: a tap whose press and
// release both come between two reads reaches the program as the press,
// then at the next delivery the release, so no byte is lost or skipped.
// The intro reads the port once a frame with the keyboard interrupt
// masked, so the codes go in one a frame.
//
// As in the keyboard, at most KEYBOARD_BUFFER_CODES wait, and a code that
// comes while they do is lost: keys typed far faster than the intro reads
// them cannot hold an Esc back for long.
//
// Header-only and freestanding (no heap), so that the window, the tests and
// the page's intro module (web/web_intro.cpp) all deliver keys with it.
#pragma once

#include <stdint.h>

#include "intro/core/hardware.h"
#include "pc/virtual_pc.h"

namespace mirax {

class KeyboardQueue {
public:
    // Queues `code`; false when the buffer is full and the code is lost.
    bool push(uint8_t code) {
        if (count_ == KEYBOARD_BUFFER_CODES) return false;
        codes_[(first_ + count_) % KEYBOARD_BUFFER_CODES] = code;
        ++count_;
        return true;
    }

    // Called at each retrace, before the frame's work: puts the next code
    // into the port once the one put there last has been read.
    void deliver(Pc& pc) {
        if (count_ == 0 || (in_port_ && pc.key_reads() == reads_at_delivery_)) return;
        pc.key_byte(codes_[first_]);
        first_ = (first_ + 1) % KEYBOARD_BUFFER_CODES;
        --count_;
        in_port_ = true;
        reads_at_delivery_ = pc.key_reads();
    }

    // Drops the waiting codes, and lets the next one into the port at once
    // (what the page's end control does before it presses Esc).
    void clear() {
        count_ = 0;
        in_port_ = false;
    }

    // Takes back the last code queued when it is `code` and still waits;
    // false otherwise (it may already be in the port).
    bool take_back(uint8_t code) {
        if (count_ == 0 || codes_[(first_ + count_ - 1) % KEYBOARD_BUFFER_CODES] != code) return false;
        --count_;
        return true;
    }

    uint32_t waiting() const { return count_; }

private:
    uint8_t codes_[KEYBOARD_BUFFER_CODES]{};
    uint32_t first_ = 0;
    uint32_t count_ = 0;
    bool in_port_ = false;  // a delivered code may not have been read yet
    uint64_t reads_at_delivery_ = 0;
};

}  // namespace mirax
