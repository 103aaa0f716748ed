#pragma once
// The start, progress and stopped reports of the current play to the server, delivered one after
// another in the order made. The pairing rule: a start report is sent once until a stopped report
// follows; a progress report without a start becomes the start; a stopped report without a start is
// not sent. The body is built when the report is made, from the player's state passed in.
//
// Threads: the report operations may be called from any thread (the player's event queue, the main
// thread at quit) and are serialised by a mutex; the requests run on the object's thread (main), one
// at a time. A failed request is dropped.

#include "server-client/ServerRecords.h"
#include "SorvelPlayer/PlayerTypes.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QUuid>

#include <QHash>
#include <QMultiHash>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace sorvel::client {
class Client;
}

namespace sorvel::playback {

/// What a report tells of the player at the moment it is made.
struct PlayerReportState {
    player::PlaybackStatus status = player::PlaybackStatus::Paused;
    double elapsedSeconds = 0;
    float volume = 1.0f;
};

/// The body of one report.
client::PlayState makePlayState(const QString& itemId, const QUuid& playSessionId, const PlayerReportState& state);

class PlayStateReports : public QObject {
    Q_OBJECT
public:
    enum class Kind { Start, Progress, Stopped };

    /// `client` must outlive this object.
    PlayStateReports(client::Client& client, QUuid playSessionId, QObject* parent = nullptr);

    void reportPlaybackStart(const std::optional<QString>& itemId, const PlayerReportState& state);
    void reportPlaybackProgress(const std::optional<QString>& itemId, const PlayerReportState& state);
    void reportPlaybackStopped(const std::optional<QString>& itemId, const PlayerReportState& state);

    /// True from a queued start report until a queued stopped report. Any thread.
    bool hasStartedPlayingRemote() const;
    /// The item whose start report is outstanding (none after a stopped report). Any thread.
    std::optional<QString> startedItem() const;
    /// True when the server accepted the start report of the play of `itemId` now going on. Any thread.
    bool startAccepted(const QString& itemId) const;

    /// Calls `done` on this object's thread, with whether the server accepted the last start report of
    /// `itemId`, once the start reports of `itemId` queued before this call have been answered or lost;
    /// at once (still queued to this object's thread) when none is outstanding. A report of this object never comes back after it
    /// is gone, and neither does `done`. Any thread.
    void whenStartSettled(const QString& itemId, std::function<void(bool accepted)> done);

    /// No report is waiting or being sent. Object's thread.
    bool isIdle() const { return m_fifo.empty() && !m_sending; }
    const QUuid& playSessionId() const { return m_playSessionId; }

signals:
    /// Every report made so far has been sent (or dropped).
    void idle();

private:
    struct Pending {
        Kind kind;
        client::PlayState body;
    };
    void queue(Kind kind, const QString& itemId, const PlayerReportState& state);
    void pump();
    QCoro::Task<> send(Pending report);

    client::Client& m_client;
    const QUuid m_playSessionId;
    mutable std::mutex m_mutex; // guards the three below
    bool m_started = false;
    std::optional<QString> m_startedItem;
    std::optional<QString> m_acceptedItem;
    std::deque<Pending> m_fifo; // object's thread
    bool m_sending = false;
    QHash<QString, int> m_startsOutstanding;                       // object's thread: by item
    QMultiHash<QString, std::function<void(bool)>> m_startWaiters; // object's thread: by item
    QHash<QString, bool> m_lastStartAccepted;                      // object's thread: by item
    static constexpr qsizetype kRememberedStarts = 256;            // plays far back are not asked for
};

} // namespace sorvel::playback
