#pragma once
// Where rendered audio goes: 44.1 kHz stereo interleaved 32-bit float. The render thread calls open(),
// write(), flush() and close(); interrupt() may come from any thread.

#include "SorvelLog/UserMessage.h"

#include <QString>

#include <memory>
#include <stdexcept>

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
    virtual void close() = 0;
    /// Any thread: makes a blocked write() return.
    virtual void interrupt() {}
    virtual QString name() const = 0;
};

/// "pulse", "null" or "wav:PATH"; an empty name takes SORVEL_AUDIO_OUTPUT, else "pulse".
/// Throws AudioOutputError for an unknown output.
std::unique_ptr<AudioSink> makeAudioSink(const QString& output = {});

/// A sink paced by the clock that throws the audio away.
std::unique_ptr<AudioSink> makeNullSink();
/// A sink that appends to a WAV file (32-bit float) as fast as it is fed; the header is kept valid at every close().
std::unique_ptr<AudioSink> makeWavSink(const QString& path);
/// The PulseAudio server (or PipeWire's), with about 75 ms buffered.
std::unique_ptr<AudioSink> makePulseSink();

} // namespace sorvel::player
