// The PulseAudio output: a threaded main loop and one playback stream with a short buffer, so that pause,
// seek, volume and equaliser changes are heard at once. Callbacks only record state and signal.

#include "SorvelPlayer/AudioSink.h"
#include "SorvelPlayer/PcmBuffer.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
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

constexpr uint32_t bytesFor(int milliseconds)
{
    return uint32_t(kSampleRate * milliseconds / 1000) * kChannels * sizeof(float);
}

class PulseSink final : public AudioSink {
public:
    ~PulseSink() override { close(); }

    void open() override
    {
        if (m_loop)
            return;
        m_interrupted = false;
        m_corked = false;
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
                pa_threaded_mainloop_wait(m_loop);   // woken by the write callback, a state change or interrupt()
                continue;
            }
            const std::size_t n = std::min(left, writable) / (kChannels * sizeof(float)) * (kChannels * sizeof(float));
            if (n == 0) {
                pa_threaded_mainloop_wait(m_loop);
                continue;
            }
            if (pa_stream_write(m_stream, bytes, n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return false;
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

    void drain() override
    {
        if (!m_loop)
            return;
        MainloopLock lock{m_loop};
        if (streamIsGood())
            await(pa_stream_drain(m_stream, &PulseSink::done, this));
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
        return m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY
            && pa_context_get_state(m_context) == PA_CONTEXT_READY;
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
        pa_stream_set_write_callback(m_stream, [](pa_stream*, size_t, void* self) { static_cast<PulseSink*>(self)->wake(); }, this);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = bytesFor(75);
        attr.prebuf = bytesFor(10);   // start as soon as the first block is in
        attr.minreq = bytesFor(10);
        attr.fragsize = uint32_t(-1);
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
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
    bool m_corked = false;   // main loop lock
};

} // namespace

std::unique_ptr<AudioSink> makePulseSink() { return std::make_unique<PulseSink>(); }

} // namespace sorvel::player
