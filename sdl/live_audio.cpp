#include "sdl/live_audio.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <iterator>

#include "sdl/server_latency.h"
#include "sdl/sound_library_messages.h"

namespace mirax {

namespace {
constexpr int REQUESTED_RATE_HZ = 48000;
// 85.3 ms at 48 kHz. A sound server's work follows the buffer: PulseAudio
// spent 3.7% of a core on 10 ms buffers, 1.4% on 42.7 ms and 0.7% on
// these. Each write still lands on its own sample (the schedule places
// it), so a longer buffer only delays the sound, and the picture waits as
// long (PictureDelay).
constexpr uint16_t REQUESTED_BUFFER_SAMPLES = 4096;
constexpr uint32_t LEAD_MARGIN_MS = 3;  // the intro's work in a frame, and jitter
// A sound server's answers come at once; one that takes longer is not
// waited for.
constexpr uint32_t SERVER_TIMEOUT_MS = 200;
// The server's latency is read every 10.6 ms on average, a few times in each
// sawtooth of its sink, at uneven intervals so that the readings do not
// keep to one phase of a sawtooth of 10 or 20 ms.
constexpr uint32_t READING_INTERVALS_MS[] = {5, 7, 11, 13, 17};
// A server that does not list this process's stream soon will not.
constexpr uint32_t FIND_STREAM_LIMIT_MS = 500;

void say_silent(const char* what) {
    std::fprintf(stderr, "mirax: %s (%s); running without sound\n", what, SDL_GetError());
}
}  // namespace

bool LiveAudio::open(const FrameClock& clock) {
    quiet_sound_library_messages();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        say_silent("no audio");
        return false;
    }
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = REQUESTED_RATE_HZ;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = REQUESTED_BUFFER_SAMPLES;
    want.callback = &LiveAudio::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        say_silent("no audio device");
        close();
        return false;
    }
    rate_hz_ = uint32_t(have.freq);
    buffer_samples_ = have.samples;
    lead_samples_ = buffer_samples_ + rate_hz_ * LEAD_MARGIN_MS / 1000;
    chip_ = make_opl_chip(DEFAULT_OPL_EMULATOR, rate_hz_);
    schedule_ = std::make_unique<LiveSchedule>(rate_hz_, lead_samples_);
    clock_ = clock;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void LiveAudio::close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    restore_sound_library_messages();
    schedule_.reset();
    chip_.reset();
}

void LiveAudio::on_opl_write(uint32_t frame, uint8_t reg, uint8_t value) {
    if (schedule_) schedule_->push({frame, reg, value});
}

LiveAudio::Lateness LiveAudio::lateness() {
    Lateness late;
    if (device_ == 0 || !schedule_) return late;
    // Holding the device lock keeps the callback from changing the counters between the two reads.
    SDL_LockAudioDevice(device_);
    late.writes = schedule_->late_writes();
    late.worst_samples = schedule_->worst_lateness();
    SDL_UnlockAudioDevice(device_);
    return late;
}

StreamLatency LiveAudio::settle_latency() {
    StreamLatency latency(rate_hz_, buffer_samples_, lead_samples_);
    if (device_ == 0) return latency;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point limit = start + std::chrono::milliseconds(SETTLE_LIMIT_MS);
    const Clock::time_point find_limit = start + std::chrono::milliseconds(FIND_STREAM_LIMIT_MS);
    std::unique_ptr<ServerLatency> server = connect_server_latency(SDL_GetCurrentAudioDriver(), SERVER_TIMEOUT_MS);
    bool found = false;
    for (size_t reading_index = 0; server; ++reading_index) {
        const Clock::time_point now = Clock::now();
        if (now >= limit || (!found && now >= find_limit)) break;
        ServerLatencyReading reading;
        if (server->read(reading, SERVER_TIMEOUT_MS)) {
            found = true;
            const auto at_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
            latency.add_reading(uint64_t(at_ns), reading.stream_us + reading.sink_us);
            if (latency.settled()) break;
        }
        SDL_Delay(READING_INTERVALS_MS[reading_index % std::size(READING_INTERVALS_MS)]);
    }
    return latency;
}

void LiveAudio::restart_schedule() {
    if (device_ == 0) return;
    auto fresh = std::make_unique<LiveSchedule>(rate_hz_, lead_samples_);
    SDL_LockAudioDevice(device_);
    schedule_.swap(fresh);
    SDL_UnlockAudioDevice(device_);
}

void LiveAudio::callback(void* self, uint8_t* stream, int bytes) {
    auto* audio = static_cast<LiveAudio*>(self);
    const FrameClock& frames = audio->clock_;
    uint64_t now = frames.now_ticks();
    uint64_t frame0 = frames.frame0_ticks->load();
    uint64_t elapsed = now > frame0 ? now - frame0 : 0;
    int64_t clock = clock_samples(elapsed, frames.ticks_per_second, audio->rate_hz_);
    audio->schedule_->fill(*audio->chip_, reinterpret_cast<int16_t*>(stream), size_t(bytes) / sizeof(int16_t), clock);
}

}  // namespace mirax
