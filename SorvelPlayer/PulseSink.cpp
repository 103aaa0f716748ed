// The PulseAudio output: a threaded main loop and one playback stream with a buffer of about 100 ms, short
// enough that volume and equaliser changes are heard at once, long enough for a loaded machine; a pause or
// seek drops it. The stream starts playing as soon as its first block is written, and the server's timing of
// the stream tells what has been heard. Callbacks only record state and signal.

#include "SorvelPlayer/AudioSink.h"
#include "SorvelPlayer/PcmBuffer.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdint>
#include <utility>
#include <string>

namespace sorvel::player {

namespace {

class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop* loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
    ~MainloopLock() { pa_threaded_mainloop_unlock(m_loop); }
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

constexpr uint32_t bytesFor(int milliseconds) { return uint32_t(kSampleRate * milliseconds / 1000) * kChannels * sizeof(float); }

class PulseSink final : public AudioSink {
public:
    ~PulseSink() override { close(); }

    void open() override
    {
        if (m_loop)
            return;
        m_interrupted = false;
        m_corked = false;
        m_ranDry = false;
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop)
            throw AudioOutputError("PulseAudio: cannot create a main loop");
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Sorvel");
        pa_context_set_state_callback(m_context, &PulseSink::signal, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 || pa_threaded_mainloop_start(m_loop) < 0)
            fail(errorText("cannot connect"));
        std::string error;
        {
            MainloopLock lock{m_loop};
            error = connectStream();
        }
        if (!error.empty())
            fail(error);
    }

    bool write(const float* interleaved, int frames) override
    {
        if (!m_loop)
            return false;
        const auto* bytes = reinterpret_cast<const uint8_t*>(interleaved);
        std::size_t left = std::size_t(frames) * kChannels * sizeof(float);
        MainloopLock lock{m_loop};
        while (left > 0) {
            if (m_interrupted.exchange(false) || !streamIsGood())
                return false;
            const std::size_t writable = pa_stream_writable_size(m_stream);
            if (writable == std::size_t(-1))
                return false;
            if (writable == 0) {
                pa_threaded_mainloop_wait(m_loop); // woken by the write callback, a state change or interrupt()
                continue;
            }
            const std::size_t n = std::min(left, writable) / (kChannels * sizeof(float)) * (kChannels * sizeof(float));
            if (n == 0) {
                pa_threaded_mainloop_wait(m_loop);
                continue;
            }
            if (pa_stream_write(m_stream, bytes, n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return false;
            m_ranDry = false;
            bytes += n;
            left -= n;
        }
        return true;
    }

    void flush() override
    {
        if (!m_loop)
            return;
        MainloopLock lock{m_loop};
        if (!streamIsGood())
            return;
        if (pa_operation* op = pa_stream_flush(m_stream, nullptr, nullptr))
            pa_operation_unref(op);
        // The flush leaves the stream's timing unknown: ask for it now rather than at the next automatic update.
        if (pa_operation* op = pa_stream_update_timing_info(m_stream, nullptr, nullptr))
            pa_operation_unref(op);
        if (std::exchange(m_corked, false))
            if (pa_operation* op = pa_stream_cork(m_stream, 0, nullptr, nullptr))
                pa_operation_unref(op);
    }

    // The stream is corked first, so the server plays nothing more of it; its timing info then tells how
    // much of what was written the server has not read out yet (a rewind on the cork has given back what
    // the device had not played).
    std::int64_t unheardFrames() override
    {
        if (!m_loop)
            return 0;
        MainloopLock lock{m_loop};
        if (!streamIsGood())
            return 0;
        if (!m_corked) {
            await(pa_stream_cork(m_stream, 1, &PulseSink::done, this));
            m_corked = true;
        }
        await(pa_stream_update_timing_info(m_stream, &PulseSink::done, this));
        const pa_timing_info* timing = pa_stream_get_timing_info(m_stream);
        if (!timing || timing->write_index_corrupt || timing->read_index_corrupt)
            return 0;
        const std::int64_t bytes = timing->write_index - timing->read_index;
        return std::max<std::int64_t>(0, bytes / std::int64_t(kChannels * sizeof(float)));
    }

    // What the server reports as not played yet of what was written: the stream's buffer and the sink's latency.
    std::int64_t queuedFrames() override
    {
        if (!m_loop)
            return 0;
        MainloopLock lock{m_loop};
        if (!streamIsGood())
            return 0;
        if (m_ranDry)
            return 0; // the timing of a stream that ran dry stands still where it stopped
        pa_usec_t latency = 0;
        int negative = 0;
        if (pa_stream_get_latency(m_stream, &latency, &negative) < 0)
            return -1; // no timing yet (just connected or flushed): the next automatic update brings it
        if (negative)
            return 0;
        return std::int64_t(double(latency) * kSampleRate / 1e6);
    }

    void drain() override
    {
        if (!m_loop)
            return;
        pa_usec_t sinkLatency = 0;
        {
            MainloopLock lock{m_loop};
            if (!streamIsGood())
                return;
            await(pa_stream_drain(m_stream, &PulseSink::done, this));
            // The drain ends when the sink has taken the last frame; the sink plays it within its own latency,
            // and a close before then would take back what it has not played yet.
            await(pa_stream_update_timing_info(m_stream, &PulseSink::done, this));
            if (const pa_timing_info* timing = pa_stream_get_timing_info(m_stream))
                sinkLatency = std::min<pa_usec_t>(timing->sink_usec, 500000);
            if (m_interrupted.load())
                return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(sinkLatency));
    }

    void close() override
    {
        if (!m_loop)
            return;
        {
            MainloopLock lock{m_loop};
            if (m_stream) {
                pa_stream_set_state_callback(m_stream, nullptr, nullptr);
                pa_stream_set_write_callback(m_stream, nullptr, nullptr);
                pa_stream_set_underflow_callback(m_stream, nullptr, nullptr);
                pa_stream_disconnect(m_stream);
                pa_stream_unref(m_stream);
                m_stream = nullptr;
            }
            if (m_context) {
                pa_context_set_state_callback(m_context, nullptr, nullptr);
                pa_context_disconnect(m_context);
                pa_context_unref(m_context);
                m_context = nullptr;
            }
        }
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }

    void interrupt() override
    {
        m_interrupted = true;
        if (m_loop) {
            MainloopLock lock{m_loop};
            pa_threaded_mainloop_signal(m_loop, 0);
        }
    }

    QString name() const override { return QStringLiteral("pulse"); }

private:
    static void signal(pa_context*, void* self) { static_cast<PulseSink*>(self)->wake(); }
    static void done(pa_stream*, int, void* self) { static_cast<PulseSink*>(self)->wake(); }

    // Under the main loop lock: waits for an operation (or the stream's failure, or interrupt()).
    void await(pa_operation* op)
    {
        if (!op)
            return;
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING && streamIsGood() && !m_interrupted.load())
            pa_threaded_mainloop_wait(m_loop);
        pa_operation_unref(op);
    }
    static void signal(pa_stream*, void* self) { static_cast<PulseSink*>(self)->wake(); }
    void wake() { pa_threaded_mainloop_signal(m_loop, 0); }

    bool streamIsGood() const
    {
        return m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY && pa_context_get_state(m_context) == PA_CONTEXT_READY;
    }

    std::string errorText(const char* what) const
    {
        const int code = m_context ? pa_context_errno(m_context) : 0;
        return std::string("PulseAudio: ") + what + (code ? std::string(": ") + pa_strerror(code) : std::string());
    }

    [[noreturn]] void fail(const std::string& text)
    {
        close();
        throw AudioOutputError(text);
    }

    // Under the main loop lock: waits for the context, then creates and connects the stream. Gives an error text.
    std::string connectStream()
    {
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY)
                break;
            if (!PA_CONTEXT_IS_GOOD(state))
                return errorText("cannot connect to the sound server");
            pa_threaded_mainloop_wait(m_loop);
        }
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, uint32_t(kSampleRate), uint8_t(kChannels)};
        m_stream = pa_stream_new(m_context, "Sorvel", &spec, nullptr);
        if (!m_stream)
            return errorText("cannot create a stream");
        pa_stream_set_state_callback(m_stream, &PulseSink::signal, this);
        pa_stream_set_write_callback(
            m_stream, [](pa_stream*, size_t, void* self) { static_cast<PulseSink*>(self)->wake(); }, this);
        // The server ran out of what was written: all of it has been played.
        pa_stream_set_underflow_callback(
            m_stream, [](pa_stream*, void* self) { static_cast<PulseSink*>(self)->m_ranDry = true; }, this);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = bytesFor(100);
        attr.prebuf = bytesFor(10); // less than one rendered block: playback starts with the first write
        attr.minreq = bytesFor(10);
        attr.fragsize = uint32_t(-1);
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
        if (pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
            return errorText("cannot connect the stream");
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            if (state == PA_STREAM_READY)
                return {};
            if (!PA_STREAM_IS_GOOD(state))
                return errorText("the stream failed");
            pa_threaded_mainloop_wait(m_loop);
        }
    }

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    std::atomic<bool> m_interrupted{false};
    bool m_corked = false; // main loop lock
    bool m_ranDry = false; // main loop lock: an underflow since the last write
};

} // namespace

std::unique_ptr<AudioSink> makePulseSink() { return std::make_unique<PulseSink>(); }

} // namespace sorvel::player
