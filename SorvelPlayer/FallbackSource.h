#pragma once
// The source of an item read from a file on this machine (its download, or a cached copy of an earlier
// stream) that streams the item instead when the file turns out damaged: it cannot be decoded, or it ends
// well before the item's length. The stream takes over where the file left off.

#include "SorvelPlayer/PlayerSource.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace sorvel::player {

/// How far a decoded length may be from the item's length: 1 %, at least 1 s.
double durationTolerance(double expectedDuration);

class FallbackSource final : public PlayerSource {
public:
    using MakeStream = std::function<std::shared_ptr<PlayerSource>()>;
    using Damaged = std::function<void(const std::string& why)>;

    /// `file` reads the file; `makeStream` builds the stream (on the reading thread, when needed);
    /// `damaged` is told once, before the stream is built. With `expectedDuration`, a file that ends
    /// short of it (beyond the tolerance) counts as damaged too.
    FallbackSource(std::shared_ptr<PlayerSource> file, MakeStream makeStream, Damaged damaged, std::optional<double> expectedDuration);

    QString itemId() const override;
    PcmBufferPtr nextBuffer() override;
    double seek(double seconds) override;
    double elapsedTime() const override;
    void cancel() override;
    void interrupt() override;
    QString description() const override;

    /// Whether the stream has taken over. Any thread.
    bool isStreaming() const;

private:
    std::shared_ptr<PlayerSource> current() const;
    std::shared_ptr<PlayerSource> switchToStream(const std::string& why, double position);

    const QString m_itemId;
    MakeStream m_makeStream;
    Damaged m_damaged;
    const std::optional<double> m_expectedDuration;

    mutable std::mutex m_mutex;
    std::shared_ptr<PlayerSource> m_current;
    bool m_streaming = false;
    bool m_cancelled = false;
};

} // namespace sorvel::player
