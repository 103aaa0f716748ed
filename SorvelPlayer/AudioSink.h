#pragma once
// Where rendered audio goes: 44.1 kHz stereo interleaved 32-bit float. The render thread calls open(),
// write(), flush() and close(); interrupt() may come from any thread.

#include "SorvelLog/UserMessage.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace sorvel::player {

/// The output cannot be opened (no sound server, a file that cannot be written).
class AudioOutputError : public std::runtime_error, public UserFacingError {
public:
    using std::runtime_error::runtime_error;
    QString userMessage() const override;
};

class AudioSink {
public:
    virtual ~AudioSink() = default;

    /// Prepares the output; throws AudioOutputError. May be called again after close().
    virtual void open() = 0;
    /// Blocks until the frames are taken (a real-time sink paces the caller). False when the output was lost
    /// or interrupted; nothing more should be written before close() and open().
    virtual bool write(const float* interleaved, int frames) = 0;
    /// Drops what was written and not yet heard, so that a pause or seek is heard at once.
    virtual void flush() {}
    /// After the last write: how many of the frames written since open() or flush() have not been heard,
    /// and the output stops playing them, so that the count still holds at the flush() that follows.
    virtual std::int64_t unheardFrames() { return 0; }
    /// Of the frames written since open() or flush(), how many are still to be heard (the output's buffer and
    /// its device's latency), without stopping anything; -1 while the output cannot tell yet. A file has none.
    virtual std::int64_t queuedFrames() { return 0; }
    /// Blocks until every frame written has been heard (or interrupt()).
    virtual void drain() {}
    virtual void close() = 0;
    /// Any thread: makes a blocked write() return.
    virtual void interrupt() {}
    virtual QString name() const = 0;
};

/// "pulse", "null", "wav:PATH" (paced like the null sink) or "wav-fast:PATH" (as fast as it is fed); an empty name takes
/// SORVEL_AUDIO_OUTPUT, else "pulse". Throws AudioOutputError for an unknown output.
std::unique_ptr<AudioSink> makeAudioSink(const QString& output = {});

/// A sink paced by the clock that throws the audio away.
std::unique_ptr<AudioSink> makeNullSink();
enum class WavPacing { Paced, AsFastAsFed };
/// A sink that appends to a WAV file (32-bit float); the header is kept valid at every close(). Paced, it plays in
/// real time on the null sink's clock and a flush takes what was not heard back out of the file.
std::unique_ptr<AudioSink> makeWavSink(const QString& path, WavPacing pacing);
/// What a capturing sink has played, as interleaved samples in the order heard. Any thread.
class CapturedAudio {
public:
    std::vector<float> samples() const
    {
        std::lock_guard lock{m_mutex};
        return m_samples;
    }
    std::size_t frames() const
    {
        std::lock_guard lock{m_mutex};
        return m_samples.size() / 2;
    }
    /// Waits until at least `frames` frames have been heard; false when a generous guard ran out first.
    bool waitForFrames(std::size_t frames)
    {
        std::unique_lock lock{m_mutex};
        return m_grown.wait_for(lock, std::chrono::seconds(60), [&] { return m_samples.size() / 2 >= frames; });
    }
    void append(const float* interleaved, std::size_t frames)
    {
        {
            std::lock_guard lock{m_mutex};
            m_samples.insert(m_samples.end(), interleaved, interleaved + 2 * frames);
        }
        m_grown.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_grown;
    std::vector<float> m_samples;
};

/// A sink paced like the null sink that keeps what is heard: frames count as heard once the clock has
/// passed them; frames a flush drops before that are never heard.
std::unique_ptr<AudioSink> makeCapturingSink(std::shared_ptr<CapturedAudio> into);

/// The PulseAudio server (or PipeWire's), with about 100 ms buffered.
std::unique_ptr<AudioSink> makePulseSink();

} // namespace sorvel::player
