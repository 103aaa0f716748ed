#pragma once
// The random-access byte source every decoder reads through. A source hands out, on request, up to a
// given number of bytes at a given position; it has no size query: callers learn where it ends only
// from what reads return.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace sorvel::audio {

class DataReader {
public:
    virtual ~DataReader() = default;

    /// Up to `size` bytes starting at byte `from`. Decode threads only (any thread may call it; calls
    /// may overlap). A present result holds n consecutive bytes for some n in [0, size]; fewer than
    /// asked means the source ends inside the range. At or beyond the end the result is absent, never
    /// an empty buffer. Blocking readers (streams) wait until the bytes are there, the source has
    /// ended or failed, or reads are interrupted. Failures are thrown: IoError, a stream's own error,
    /// or CancelledError when interrupted.
    virtual std::optional<QByteArray> read(std::uint64_t from, std::int64_t size) = 0;

    /// Makes every read that is waiting for bytes now, or starts to wait before resumeReads(), throw
    /// CancelledError. Reads whose bytes are already there are served. Any thread; never blocks.
    /// Readers that never wait ignore it.
    virtual void interruptReads() {}

    /// Ends the effect of interruptReads(). Any thread; never blocks.
    virtual void resumeReads() {}

    /// The source's length when it is already known for certain (a finished file), else none. A hint
    /// for demuxers (an MP3's gapless trimming needs it); callers never depend on it.
    virtual std::optional<std::uint64_t> knownSize() const { return std::nullopt; }

    /// A short text for log lines (no secrets: URLs are scrubbed).
    virtual QString description() const = 0;
};

} // namespace sorvel::audio
