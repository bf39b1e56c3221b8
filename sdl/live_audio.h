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
#include "sound/stream_latency.h"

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
    // From a write's frame to its sound at the speaker: with a sound server
    // that reports it, the lead and what the server holds of the stream,
    // read until its readings settle (this waits for them, at most
    // SETTLE_LIMIT_MS: a null sink of PulseAudio first plays out up to 2 s
    // that it took at the start); otherwise the lead and a device buffer,
    // at once.
    static constexpr uint32_t SETTLE_LIMIT_MS = 3000;
    StreamLatency settle_latency();
    // Starts the schedule afresh on the clock as it stands, for a frame 0
    // moved on before the intro's first write.
    void restart_schedule();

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
