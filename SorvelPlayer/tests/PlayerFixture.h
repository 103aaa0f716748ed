/*
 * Lets a test run a real player with neither media files nor a server: the delegate turns
 * notifications into lines of text, and sources built from an item's id supply samples whose value
 * and number are known in advance. A test installs constantSources() as the player's source
 * factory, starts playback, blocks in waitFor() until a given line has been recorded, then
 * compares the record or the written samples. Notifications may arrive on a thread other than the
 * test's, so the record is guarded by a mutex and handed out as a copy.
 */
#pragma once
// A recording delegate and generated sources for driving the player end to end into a WAV file.

#include "SorvelPlayer/SorvelPlayer.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace sorvel::player {

// Failures name the item, not its bytes.
inline void PrintTo(const SorvelPlayerItem& item, std::ostream* out)
{
    *out << item.id.toStdString();
    // The gain is printed only when set, so a failure text tells an item without gain from one
    // with 0 dB.
    if (item.normalizationGain)
        *out << " (" << *item.normalizationGain << " dB)";
}

} // namespace sorvel::player

namespace sorvel::player::testing {

/// Records every notification as text ("didChange A", "status playing", ...), in arrival order.
class RecordingDelegate : public SorvelPlayerDelegate {
public:
    // Tests fill this directly, without the mutex, so an entry must be in place before the player
    // can ask for its id. An id left out is answered with nullopt.
    std::map<QString, SorvelItemMetadata> metadata;
    std::map<QString, LocalItemFile> files;
    // Counts questions, not hits: an id missing from the map adds one too. Atomic because it is
    // raised before the lock is taken.
    std::atomic<int> metadataQuestions{0};

    std::optional<SorvelItemMetadata> sorvelPlayerItemMetadata(const QString& id) override
    {
        ++metadataQuestions;
        std::lock_guard l{m_mutex};
        auto it = metadata.find(id);
        return it == metadata.end() ? std::nullopt : std::optional(it->second);
    }
    bool sorvelPlayerItemIsFavorite(const QString& id) override { return id == QLatin1String("fav"); }
    std::optional<LocalItemFile> sorvelPlayerItemLocalUrl(const QString& id) override
    {
        std::lock_guard l{m_mutex};
        auto it = files.find(id);
        return it == files.end() ? std::nullopt : std::optional(it->second);
    }
    // The host is the loopback interface, so even a request that was really sent would stay on
    // this machine. constantSources() ignores the request.
    StreamRequest sorvelPlayerItemRemoteUrl(const QString& id) override
    {
        return {QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:1/Audio/%1/stream").arg(id))), Format::Flac};
    }
    std::optional<QByteArray> sorvelPlayerItemArtwork(const QString&) override { return std::nullopt; }

    void didPlayToEnd(const QString& id) override { add("didPlayToEnd " + id); }
    void didMarkAsPlayed(const QString& id) override { add("played " + id); }
    void queueDidChange() override { add("queueDidChange"); }
    void didError(const std::exception_ptr& e) override { add("error " + describeError(e)); }
    // A missing id is recorded as "nil", so that having no current item can be awaited and counted
    // like any other line.
    void currentItemWillChange(const std::optional<QString>& id) override { add("willChange " + id.value_or("nil")); }
    void currentItemDidChange(const std::optional<QString>& id) override { add("didChange " + id.value_or("nil")); }
    void playbackStatusDidChange(PlaybackStatus s) override { add(QString("status ") + toString(s)); }
    void shuffleModeDidChange(ShuffleMode m) override { add(QString("shuffle ") + toString(m)); }
    void repeatModeDidChange(RepeatMode m) override { add(QString("repeat ") + toString(m)); }
    void downloadedFileIsDamaged(const QString& id) override { add("damaged " + id); }

    std::vector<QString> events() const
    {
        std::lock_guard l{m_mutex};
        return m_events;
    }
    bool has(const QString& e) const
    {
        std::lock_guard l{m_mutex};
        return std::find(m_events.begin(), m_events.end(), e) != m_events.end();
    }
    int count(const QString& e) const
    {
        std::lock_guard l{m_mutex};
        return int(std::count(m_events.begin(), m_events.end(), e));
    }

    /// Waits for a notification; a generous guard keeps a broken player from hanging the run (no timing is asserted).
    bool waitFor(const QString& e, int occurrences = 1)
    {
        // The count covers the whole record, so a line that arrived before the call satisfies the
        // wait at once. To wait for a repeat, ask for a higher total: 2 means the second
        // occurrence since the delegate was made, not two more.
        std::unique_lock l{m_mutex};
        return m_wake.wait_for(l, std::chrono::seconds(60),
                               [&] { return int(std::count(m_events.begin(), m_events.end(), e)) >= occurrences; });
    }

private:
    void add(const QString& e)
    {
        {
            // The lock ends before the wake-up, so a woken waiter need not block on it again, and
            // the line is already stored when the waiter counts.
            std::lock_guard l{m_mutex};
            m_events.push_back(e);
        }
        m_wake.notify_all();
    }
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<QString> m_events;
};

/// A source of `frames` frames whose samples all equal `value` (left) and -`value` (right), in 4096-frame buffers.
class ConstantSource : public PlayerSource {
public:
    ConstantSource(QString id, int frames, float value) : m_id(std::move(id)), m_frames(frames), m_value(value) {}
    QString itemId() const override { return m_id; }
    PcmBufferPtr nextBuffer() override
    {
        std::lock_guard l{m_mutex};
        // A null buffer marks the end of the source; a source of 0 frames gives it on the first
        // call.
        if (m_cancelled || m_position >= m_frames)
            return nullptr;
        // The last buffer is cut to what is left: 5000 frames come as 4096 and then 904, so an
        // item's exact length reaches the output.
        const int n = std::min(4096, m_frames - m_position);
        auto b = std::make_unique<PcmBuffer>(n);
        b->setFrameLength(n);
        std::fill_n(b->channel(0), n, m_value);
        std::fill_n(b->channel(1), n, -m_value);
        m_position += n;
        return b;
    }
    double seek(double seconds) override
    {
        std::lock_guard l{m_mutex};
        // Cut to a whole frame and held within the item, so the time returned can differ from the
        // time asked for.
        m_position = std::clamp(int(seconds * kSampleRate), 0, m_frames);
        return m_position / kSampleRate;
    }
    double elapsedTime() const override
    {
        std::lock_guard l{m_mutex};
        return m_position / kSampleRate;
    }
    void cancel() override
    {
        std::lock_guard l{m_mutex};
        m_cancelled = m_position > 0;
    }
    void interrupt() override {}
    QString description() const override { return "ConstantSource(" + m_id + ")"; }

private:
    mutable std::mutex m_mutex;
    QString m_id;
    int m_frames;
    float m_value;
    int m_position = 0;
    bool m_cancelled = false;
};

/// Items named "<value>:<frames>" play as constant sources; "fail:..." cannot be built.
inline SorvelPlayerSourceFactory constantSources()
{
    return [](const QString& id, const std::optional<QUrl>&, const std::optional<QNetworkRequest>&, Format,
              SorvelPlayer&) -> std::shared_ptr<PlayerSource> {
        if (id.startsWith("fail"))
            throw std::runtime_error("cannot open " + id.toStdString());
        // "0.4:9001" gives the value 0.4 and 9001 frames. A part that is missing or not a number
        // becomes 0, so an id such as "a" builds an empty source.
        const auto parts = id.split(':');
        return std::make_shared<ConstantSource>(id, parts.value(1).toInt(), parts.value(0).toFloat());
    };
}

inline SorvelPlayerItem item(const QString& id, std::optional<float> gain = std::nullopt) { return {id, gain}; }

/// Waits until the desktop's now-playing state reads `state`; a generous guard keeps a broken player from
/// hanging the run (no timing is asserted).
inline bool waitForNowPlayingState(NowPlayingCenter& center, NowPlayingState state)
{
    struct Wake {
        std::mutex mutex;
        std::condition_variable changed;
    };
    auto wake = std::make_shared<Wake>(); // a change emitted while this returns still finds it
    // The direct connection runs the lambda on the emitting thread; a queued one would need an
    // event loop, and this function blocks its own thread.
    const auto connection = QObject::connect(
        &center, &NowPlayingCenter::changed, &center,
        [wake] {
            // Taking the mutex closes the gap between the waiter's look at the state and its going
            // to sleep; a change in that gap would otherwise wake nobody.
            std::lock_guard l{wake->mutex};
            wake->changed.notify_all();
        },
        Qt::DirectConnection);
    bool reached = false;
    {
        std::unique_lock l{wake->mutex};
        // The state is checked before the first sleep, so one reached earlier needs no further
        // change.
        reached = wake->changed.wait_for(l, std::chrono::seconds(60), [&] { return center.playbackState() == state; });
    }
    QObject::disconnect(connection);
    return reached;
}

} // namespace sorvel::player::testing
