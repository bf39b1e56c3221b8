// The capture's keyboard: the codes of --key and the Esc that ends the run
// (--frames, --esc-at) reach port 60h through the keyboard's queue
// (pc/keyboard_queue.h), the one the window and the page deliver their
// keys with, so the same keys end the intro at the same frame in all
// three. With nothing else waiting, the Esc goes into the port at the
// retrace before the frame the options name.
#pragma once

#include <stdint.h>

#include <vector>

#include "apps/capture/capture_options.h"
#include "pc/keyboard_queue.h"
#include "pc/virtual_pc.h"

namespace mirax {

class CaptureKeys {
public:
    // `keys` in any order of frames; codes of one frame keep their order.
    CaptureKeys(const std::vector<CaptureKey>& keys, uint32_t last_frame);

    // Called at each retrace, before the work of frame `frames_done` + 1:
    // queues the keys sent before that frame (a code that finds the
    // keyboard's buffer full is lost, as there), from the last frame on the
    // Esc (pressed again each frame until the buffer takes it, so that the
    // run always ends), and delivers.
    void on_retrace(Pc& pc, uint32_t frames_done);

private:
    std::vector<CaptureKey> keys_;  // by frame
    size_t next_ = 0;               // the first key not yet sent
    uint32_t last_frame_ = 0;
    bool esc_sent_ = false;
    KeyboardQueue queue_;
};

}  // namespace mirax
