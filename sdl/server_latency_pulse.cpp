// The latency of this process's stream as PulseAudio (or PipeWire's pulse
// server) reports it: a client connection of its own, which lists the
// server's sink inputs, takes the one that this process plays (its
// application.process.id) and reads its buffer and its sink's latency, the
// figures `pactl list sink-inputs` shows. Only SDL's PulseAudio driver
// plays to such a server.
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "sdl/server_latency.h"

namespace mirax {

namespace {

using Clock = std::chrono::steady_clock;

class PulseLatency : public ServerLatency {
public:
    PulseLatency() = default;
    PulseLatency(const PulseLatency&) = delete;
    PulseLatency& operator=(const PulseLatency&) = delete;
    ~PulseLatency() override {
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_) pa_mainloop_free(loop_);
    }

    bool connect(uint32_t timeout_ms) {
        loop_ = pa_mainloop_new();
        if (!loop_) return false;
        context_ = pa_context_new(pa_mainloop_get_api(loop_), "mirax latency");
        if (!context_) return false;
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
        const bool settled = run_until(timeout_ms, [this] {
            const pa_context_state_t state = pa_context_get_state(context_);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        return settled && pa_context_get_state(context_) == PA_CONTEXT_READY;
    }

    bool read(ServerLatencyReading& reading, uint32_t timeout_ms) override {
        Query query;
        query.process_id = std::to_string(getpid());
        pa_operation* operation = pa_context_get_sink_input_info_list(context_, &PulseLatency::on_sink_input, &query);
        if (!operation) return false;
        const bool answered = run_until(timeout_ms, [&query] { return query.done; });
        // A request left unanswered is cancelled, so that its late answer
        // does not reach the query, which is gone by then.
        if (!answered) pa_operation_cancel(operation);
        pa_operation_unref(operation);
        if (!answered || !query.found) return false;
        reading = query.reading;
        return true;
    }

private:
    struct Query {
        std::string process_id;
        bool done = false;
        bool found = false;
        ServerLatencyReading reading;
    };

    static void on_sink_input(pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
        auto* query = static_cast<Query*>(userdata);
        if (eol != 0 || !info) {
            query->done = true;
            return;
        }
        const char* process = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
        if (query->found || !process || query->process_id != process) return;
        query->found = true;
        query->reading.stream_us = int64_t(info->buffer_usec);
        query->reading.sink_us = int64_t(info->sink_usec);
    }

    // Runs the loop until `done()` holds, the connection fails or
    // `timeout_ms` has passed; whether `done()` came to hold.
    template <typename Done>
    bool run_until(uint32_t timeout_ms, Done done) {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
            if (left <= 0 || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) return false;
            if (pa_mainloop_prepare(loop_, int(left)) < 0 || pa_mainloop_poll(loop_) < 0 ||
                pa_mainloop_dispatch(loop_) < 0)
                return false;
        }
        return true;
    }

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

}  // namespace

std::unique_ptr<ServerLatency> connect_server_latency(const char* sdl_driver, uint32_t timeout_ms) {
    if (!sdl_driver || std::strcmp(sdl_driver, "pulseaudio") != 0) return nullptr;
    auto server = std::make_unique<PulseLatency>();
    if (!server->connect(timeout_ms)) return nullptr;
    return server;
}

}  // namespace mirax
