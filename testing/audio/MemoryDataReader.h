#pragma once
// Test byte sources: a whole QByteArray, and a gated one that holds back bytes until released, so a test
// can see a decoder block on missing bytes and be interrupted, without any timing.

#include "DataReader/DataReader.h"
#include "DataReader/DataReaderErrors.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace sorvel::audio::testing {

class MemoryDataReader : public DataReader {
public:
    explicit MemoryDataReader(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    std::optional<QByteArray> read(std::uint64_t from, std::int64_t size) override
    {
        std::lock_guard lock{m_mutex};
        ++m_reads;
        if (m_failFrom && from + std::uint64_t(std::max<std::int64_t>(size, 0)) > *m_failFrom)
            throw std::runtime_error("read failed");
        if (from >= std::uint64_t(m_bytes.size()))
            return std::nullopt;
        return m_bytes.mid(qsizetype(from), qsizetype(std::max<std::int64_t>(size, 0)));
    }
    QString description() const override { return QStringLiteral("MemoryDataReader"); }

    /// Reads reaching at or past `offset` throw from now on.
    void failFrom(std::uint64_t offset)
    {
        std::lock_guard lock{m_mutex};
        m_failFrom = offset;
    }
    int reads() const
    {
        std::lock_guard lock{m_mutex};
        return m_reads;
    }

private:
    mutable std::mutex m_mutex;
    QByteArray m_bytes;
    std::optional<std::uint64_t> m_failFrom;
    int m_reads = 0;
};

/// Serves only the first released() bytes; a read reaching further waits, like a stream, until more is
/// released, the end is released, or reads are interrupted.
class GatedDataReader : public DataReader {
public:
    explicit GatedDataReader(QByteArray bytes, qsizetype released = 0) : m_bytes(std::move(bytes)), m_released(released) {}

    std::optional<QByteArray> read(std::uint64_t from, std::int64_t size) override
    {
        std::unique_lock lock{m_mutex};
        const auto end =
            qsizetype(std::min<std::uint64_t>(from + std::uint64_t(std::max<std::int64_t>(size, 0)), std::uint64_t(m_bytes.size())));
        if (m_released < end) {
            ++m_waiting;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_interrupted || m_released >= end; });
            --m_waiting;
            if (m_released < end)
                throw CancelledError{};
        }
        if (from >= std::uint64_t(m_bytes.size()))
            return std::nullopt;
        return m_bytes.mid(qsizetype(from), qsizetype(std::max<std::int64_t>(size, 0)));
    }
    void interruptReads() override
    {
        std::lock_guard lock{m_mutex};
        m_interrupted = true;
        m_changed.notify_all();
    }
    void resumeReads() override
    {
        std::lock_guard lock{m_mutex};
        m_interrupted = false;
    }
    QString description() const override { return QStringLiteral("GatedDataReader"); }

    void release(qsizetype bytes)
    {
        std::lock_guard lock{m_mutex};
        m_released = std::min(bytes, m_bytes.size());
        m_changed.notify_all();
    }
    void releaseAll() { release(m_bytes.size()); }

    /// Blocks the test until some read waits for bytes.
    void waitUntilAReadWaits()
    {
        std::unique_lock lock{m_mutex};
        m_changed.wait(lock, [&] { return m_waiting > 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QByteArray m_bytes;
    qsizetype m_released;
    int m_waiting = 0;
    bool m_interrupted = false;
};

} // namespace sorvel::audio::testing
