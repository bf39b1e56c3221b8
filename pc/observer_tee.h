// Hands every event of the virtual PC to two observers, first to `first`.
#pragma once

#include "pc/virtual_pc.h"

namespace mirax {

// A Pc holds a single observer pointer, so this class lets two listeners share it: each override
// passes its arguments on unchanged. A callback added to PcObserver needs an override here too, or
// the base class's empty default swallows it and neither listener hears of it.
class ObserverTee : public PcObserver {
public:
    ObserverTee(PcObserver& first, PcObserver& second) : first_(first), second_(second) {}

    void on_retrace(Pc& pc, uint32_t frames_done) override {
        first_.on_retrace(pc, frames_done);
        second_.on_retrace(pc, frames_done);
    }
    void on_video_mode(Pc& pc, uint8_t mode) override {
        first_.on_video_mode(pc, mode);
        second_.on_video_mode(pc, mode);
    }
    void on_key_read(Pc& pc, uint8_t scan_code) override {
        first_.on_key_read(pc, scan_code);
        second_.on_key_read(pc, scan_code);
    }
    void on_opl_write(uint32_t frame, uint8_t reg, uint8_t value) override {
        first_.on_opl_write(frame, reg, value);
        second_.on_opl_write(frame, reg, value);
    }
    void on_service(Pc& pc, PcService service, uint16_t a, uint16_t b) override {
        first_.on_service(pc, service, a, b);
        second_.on_service(pc, service, a, b);
    }

private:
    // Held by reference, not owned: both observers must outlive the tee.
    PcObserver& first_;
    PcObserver& second_;
};

}  // namespace mirax
