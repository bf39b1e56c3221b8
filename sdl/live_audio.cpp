#include "sdl/live_audio.h"

#include <SDL.h>

#include <cstdio>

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
    SDL_LockAudioDevice(device_);
    late.writes = schedule_->late_writes();
    late.worst_samples = schedule_->worst_lateness();
    SDL_UnlockAudioDevice(device_);
    return late;
}

double LiveAudio::latency_ms() const { return rate_hz_ ? 1000.0 * (buffer_samples_ + lead_samples_) / rate_hz_ : 0.0; }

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
