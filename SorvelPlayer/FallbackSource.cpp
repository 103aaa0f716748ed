/*
 * Forwards reads and seeks to the file's source until one throws or the file ends too early.
 * switchToStream() then puts the stream in its place; nothing switches back, so later calls go
 * straight to the stream and its errors reach the caller. The mutex covers the current source and
 * the two flags, but is not held while a source works, so cancel() and interrupt() can reach one
 * that is busy.
 */
#include "SorvelPlayer/FallbackSource.h"

#include <algorithm>

namespace sorvel::player {

// 1 % outgrows the 1 s floor only above 100 s: 30 s allows 1 s, 240 s allows 2.4 s.
double durationTolerance(double expectedDuration) { return std::max(1.0, expectedDuration * 0.01); }

FallbackSource::FallbackSource(std::shared_ptr<PlayerSource> file, MakeStream makeStream, Damaged damaged,
                               std::optional<double> expectedDuration)
    : m_itemId(file->itemId())
    , m_makeStream(std::move(makeStream))
    , m_damaged(std::move(damaged))
    , m_expectedDuration(expectedDuration)
    , m_current(std::move(file))
{
}

std::shared_ptr<PlayerSource> FallbackSource::current() const
{
    std::lock_guard lock{m_mutex};
    return m_current;
}

bool FallbackSource::isStreaming() const
{
    std::lock_guard lock{m_mutex};
    return m_streaming;
}

QString FallbackSource::itemId() const { return m_itemId; }

// Reading thread only, like every switch.
std::shared_ptr<PlayerSource> FallbackSource::switchToStream(const std::string& why, double position)
{
    m_damaged(why);
    auto stream = m_makeStream();
    if (position > 0)
        stream->seek(position);
    // cancel() sets its flag and copies the current source under this same lock. A cancel during
    // the build is therefore passed on here, and a later one finds the stream itself.
    std::lock_guard lock{m_mutex};
    m_current = stream;
    m_streaming = true;
    if (m_cancelled)
        stream->cancel();
    return stream;
}

PcmBufferPtr FallbackSource::nextBuffer()
{
    const auto source = current();
    if (isStreaming())
        return source->nextBuffer();
    try {
        if (auto buffer = source->nextBuffer())
            return buffer;
    } catch (const SourceInterrupted&) {
        // An interruption says nothing about the file, so it must not cause a switch.
        throw;
    } catch (const std::exception& e) {
        // The lock ends with this if statement. switchToStream() takes the same non-recursive
        // mutex and would deadlock if it were still held.
        if (std::lock_guard lock{m_mutex}; m_cancelled)
            throw;
        return switchToStream(std::string("it cannot be decoded: ") + e.what(), source->elapsedTime())->nextBuffer();
    }
    // No buffer means the file has ended. With 240 s expected, an end at 237 s is below 237.6 s
    // and switches; one at 238 s is a normal end.
    const double reached = source->elapsedTime();
    if (std::lock_guard lock{m_mutex}; m_cancelled)
        return nullptr;
    if (m_expectedDuration && reached < *m_expectedDuration - durationTolerance(*m_expectedDuration))
        return switchToStream("it ends at " + std::to_string(reached) + " s of " + std::to_string(*m_expectedDuration) + " s", reached)
            ->nextBuffer();
    return nullptr;
}

double FallbackSource::seek(double seconds)
{
    const auto source = current();
    if (isStreaming())
        return source->seek(seconds);
    try {
        return source->seek(seconds);
    } catch (const SourceInterrupted&) {
        throw;
    } catch (const std::exception& e) {
        if (std::lock_guard lock{m_mutex}; m_cancelled)
            throw;
        // The stream is positioned by the seek itself.
        switchToStream(std::string("it cannot be decoded: ") + e.what(), 0);
        return current()->seek(seconds);
    }
}

double FallbackSource::elapsedTime() const { return current()->elapsedTime(); }

void FallbackSource::cancel()
{
    std::shared_ptr<PlayerSource> source;
    {
        std::lock_guard lock{m_mutex};
        m_cancelled = true;
        source = m_current;
    }
    source->cancel();
}

void FallbackSource::interrupt() { current()->interrupt(); }

QString FallbackSource::description() const { return current()->description(); }

} // namespace sorvel::player
