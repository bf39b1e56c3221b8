#include "apps/player/pacing_log.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "intro/core/hardware.h"

namespace mirax {

void write_pacing_log(const char* path, const PacingStats& stats, const LiveAudio::Lateness& late_audio,
                      uint32_t audio_rate_hz, double audio_latency_ms, uint64_t ticks_per_second) {
    std::FILE* f = std::fopen(path, "w");
    if (!f) {
        std::perror(path);
        return;
    }
    double tps = double(ticks_per_second);
    const auto& starts = stats.frame_starts;
    std::fprintf(f, "frames %zu\n", starts.size());
    if (starts.size() >= 2) {
        double seconds = double(starts.back() - starts.front()) / tps;
        double rate = double(starts.size() - 1) / seconds;
        double sum = 0;
        double sum_squares = 0;
        double least = 1e9;
        double most = 0;
        size_t late = 0;
        double period_ms = 1000.0 * FRAME_RATE_DENOMINATOR / FRAME_RATE_NUMERATOR;
        for (size_t i = 1; i < starts.size(); ++i) {
            double ms = 1000.0 * double(starts[i] - starts[i - 1]) / tps;
            sum += ms;
            sum_squares += ms * ms;
            least = std::min(least, ms);
            most = std::max(most, ms);
            if (ms > 1.5 * period_ms) ++late;
        }
        double n = double(starts.size() - 1);
        double mean = sum / n;
        std::fprintf(f, "seconds %.3f\nframe_rate_hz %.4f\ntarget_hz %.4f\n", seconds, rate,
                     double(FRAME_RATE_NUMERATOR) / FRAME_RATE_DENOMINATOR);
        std::fprintf(f, "interval_mean_ms %.4f\ninterval_stddev_ms %.4f\ninterval_min_ms %.4f\ninterval_max_ms %.4f\n",
                     mean, std::sqrt(std::max(0.0, sum_squares / n - mean * mean)), least, most);
        std::fprintf(f, "intervals_over_1.5_periods %zu\n", late);
    }
    std::fprintf(f, "renderer %s\npresents %llu\n", stats.renderer.c_str(),
                 static_cast<unsigned long long>(stats.presents));
    std::fprintf(f, "window_open_ms %.1f\naudio_open_ms %.1f\n",
                 1000.0 * double(stats.window_open - stats.program_start) / tps,
                 1000.0 * double(stats.audio_open - stats.program_start) / tps);
    if (stats.first_present) {
        std::fprintf(f, "first_picture_ms %.1f\n", 1000.0 * double(stats.first_present - stats.program_start) / tps);
    }
    std::fprintf(f, "audio_rate_hz %u\naudio_latency_ms %.1f\n", audio_rate_hz, audio_latency_ms);
    std::fprintf(f, "late_audio_writes %llu\n", static_cast<unsigned long long>(late_audio.writes));
    std::fprintf(f, "late_audio_writes_after_2s %llu\n",
                 static_cast<unsigned long long>(late_audio.writes - stats.late_audio_before_settled));
    std::fprintf(f, "worst_audio_lateness_ms %.2f\n",
                 audio_rate_hz ? 1000.0 * double(late_audio.worst_samples) / audio_rate_hz : 0.0);
    errno = 0;
    const bool failed = std::fflush(f) != 0 || std::ferror(f);
    const int error = errno;
    if (std::fclose(f) != 0 || failed) {
        std::fprintf(stderr, "mirax: cannot write the pacing log %s: %s\n", path,
                     std::strerror(failed && error != 0 ? error : errno != 0 ? errno : EIO));
    }
}

}  // namespace mirax
