// The intro's sound played live through an SDL2 audio device: every OPL2
// write reaches the emulator at its frame's time on the frame clock that
// paces the picture.
#pragma once

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>

#include "pc/virtual_pc.h"
#include "sound/live_schedule.h"
#include "sound/opl_chip.h"

namespace mirax {

// The clock the picture's frames keep: `now_ticks()` counts
// `ticks_per_second`, and frame 0 began at `*frame0_ticks` on it (moved on
// when the picture's schedule starts again after a stall).
struct FrameClock {
    uint64_t (*now_ticks)() = nullptr;
    uint64_t ticks_per_second = 0;
    const std::atomic<uint64_t>* frame0_ticks = nullptr;
};

class LiveAudio : public PcObserver {
public:
    LiveAudio() = default;
    LiveAudio(const LiveAudio&) = delete;
    LiveAudio& operator=(const LiveAudio&) = delete;
    ~LiveAudio() override { close(); }

    // Opens the default device; each write is played at its frame's time
    // on `clock`. Without a device the intro runs on silently: this says
    // so once on standard error and returns false.
    [[nodiscard]] bool open(const FrameClock& clock);
    void close();

    void on_opl_write(uint32_t frame, uint8_t reg, uint8_t value) override;

    uint32_t rate_hz() const { return rate_hz_; }
    // Writes that reached the stream after their place had been played (the
    // device ran ahead of the intro), and the worst of them in samples; 0
    // without a device.
    struct Lateness {
        uint64_t writes = 0;
        int64_t worst_samples = 0;
    };
    Lateness lateness();
    // Samples per device buffer plus the schedule's lead, in milliseconds:
    // how long a write waits before the device is handed its sound.
    double latency_ms() const;

private:
    static void callback(void* self, uint8_t* stream, int bytes);

    uint32_t device_ = 0;
    bool subsystem_ = false;
    uint32_t rate_hz_ = 0;
    uint32_t buffer_samples_ = 0;
    uint32_t lead_samples_ = 0;
    FrameClock clock_;
    std::unique_ptr<OplChip> chip_;
    std::unique_ptr<LiveSchedule> schedule_;
};

}  // namespace mirax
