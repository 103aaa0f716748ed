/*
 * Turns player states into start, progress and stopped reports and sends them to the server one at
 * a time, in the order queued. The report methods decide under m_mutex whether a play is open,
 * then queue() hands the report to this object's thread. There pump() takes the oldest report and
 * send() awaits its reply before calling pump() again. The FIFO, the count of outstanding starts
 * and the waiters are touched on that thread only and need no lock; the started and accepted items
 * are shared and do.
 */
#include "Sorvel/playback/PlayStateReports.h"

#include "server-client/Client.h"
#include "SorvelLog/Log.h"
#include "SorvelLog/Handoff.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace sorvel::playback {

namespace {

const std::shared_ptr<spdlog::logger>& log()
{
    static const auto logger = sorvel::log::logger("PlayStateReports");
    return logger;
}

const char* kindName(PlayStateReports::Kind kind)
{
    switch (kind) {
    case PlayStateReports::Kind::Start: return "start";
    case PlayStateReports::Kind::Progress: return "progress";
    case PlayStateReports::Kind::Stopped: return "stopped";
    }
    return "?";
}

} // namespace

// Elapsed time becomes ticks of 100 ns: 12.7 s is floored to 12 and sent as 120,000,000. Negative,
// NaN and infinite times give 0. Any status but Playing counts as not playing, with a rate of 0.
client::PlayState makePlayState(const QString& itemId, const QUuid& playSessionId, const PlayerReportState& state)
{
    const bool playing = state.status == player::PlaybackStatus::Playing;
    // Whole seconds, capped so that the ticks fit an unsigned 64-bit number.
    const double seconds = std::isfinite(state.elapsedSeconds) ? std::max(0.0, std::floor(state.elapsedSeconds)) : 0.0;
    // The cap is applied while the value is still a double, since converting one out of range to
    // an integer is undefined. 1844674407370 s gives 18446744073700000000 ticks; one second more
    // would wrap.
    const quint64 whole = std::min<quint64>(quint64(std::min(seconds, 1844674407370.0)), 1844674407370ULL);
    return client::PlayState::make(itemId, playSessionId, !playing, state.volume == 0.0f, 0, whole * 10'000'000ULL,
                                   playing ? 1.0f : 0.0f);
}

PlayStateReports::PlayStateReports(client::Client& client, QUuid playSessionId, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_playSessionId(playSessionId)
{
}

void PlayStateReports::reportPlaybackStart(const std::optional<QString>& itemId, const PlayerReportState& state)
{
    if (!itemId)
        return;
    {
        std::lock_guard lock{m_mutex};
        // The flag is set before anything is sent, so a second start is dropped even while the
        // first awaits its reply.
        if (m_started) {
            SLOG(log(), debug, "start not sent: a play is started", {{"id", itemId->toStdString()}});
            return;
        }
        m_started = true;
        m_startedItem = itemId;
        m_acceptedItem.reset();
    }
    queue(Kind::Start, *itemId, state);
}

void PlayStateReports::reportPlaybackProgress(const std::optional<QString>& itemId, const PlayerReportState& state)
{
    if (!itemId)
        return;
    bool started = false;
    {
        std::lock_guard lock{m_mutex};
        started = m_started;
    }
    // Progress without an open play goes out as a start instead. The lock is free by now, but
    // reportPlaybackStart() checks again, so two threads arriving here together produce one start.
    if (!started) {
        reportPlaybackStart(itemId, state);
        return;
    }
    queue(Kind::Progress, *itemId, state);
}

void PlayStateReports::reportPlaybackStopped(const std::optional<QString>& itemId, const PlayerReportState& state)
{
    if (!itemId)
        return;
    {
        std::lock_guard lock{m_mutex};
        if (!m_started) {
            SLOG(log(), debug, "stopped not sent: no play is started", {{"id", itemId->toStdString()}});
            return;
        }
        // Clearing the item also keeps a start whose reply comes after this stop from being
        // recorded as accepted.
        m_started = false;
        m_startedItem.reset();
    }
    queue(Kind::Stopped, *itemId, state);
}

bool PlayStateReports::hasStartedPlayingRemote() const
{
    std::lock_guard lock{m_mutex};
    return m_started;
}

std::optional<QString> PlayStateReports::startedItem() const
{
    std::lock_guard lock{m_mutex};
    return m_startedItem;
}

// Stays true after the play stops, until the next start clears it.
bool PlayStateReports::startAccepted(const QString& itemId) const
{
    std::lock_guard lock{m_mutex};
    return m_acceptedItem == itemId;
}

void PlayStateReports::queue(Kind kind, const QString& itemId, const PlayerReportState& state)
{
    // The body is built on the caller's thread, so it holds the state at the time of the call,
    // however long the report waits.
    Pending report{kind, makePlayState(itemId, m_playSessionId, state)};
    postTo(
        this,
        [this, report] {
            if (report.kind == Kind::Start)
                ++m_startsOutstanding[report.body.itemId];
            m_fifo.push_back(report);
            pump();
        },
        Qt::QueuedConnection);
}

void PlayStateReports::whenStartSettled(const QString& itemId, std::function<void(bool accepted)> done)
{
    // Queued behind the reports queued so far from the same thread, so their starts are counted.
    postTo(
        this,
        [this, itemId, done = std::move(done)]() mutable {
            // With two starts of the item outstanding, the callback waits for both and gets the
            // outcome of the second. With none, it gets the remembered outcome, or false if there
            // is none.
            if (m_startsOutstanding.value(itemId) > 0)
                m_startWaiters.emplace(itemId, std::move(done));
            else
                done(m_lastStartAccepted.value(itemId, false));
        },
        Qt::QueuedConnection);
}

void PlayStateReports::pump()
{
    if (m_sending)
        return;
    if (m_fifo.empty()) {
        emit idle();
        return;
    }
    Pending next = m_fifo.front();
    m_fifo.pop_front();
    // Set before the call: the coroutine runs at once up to its first suspension and, should it
    // finish there, has already cleared the flag.
    m_sending = true;
    send(std::move(next));
}

QCoro::Task<> PlayStateReports::send(Pending report)
{
    QPointer self{this};
    bool accepted = false;
    try {
        switch (report.kind) {
        case Kind::Start: co_await m_client.reportPlaybackStart(report.body); break;
        case Kind::Progress: co_await m_client.reportPlaybackProgress(report.body); break;
        case Kind::Stopped: co_await m_client.reportPlaybackStopped(report.body); break;
        }
        accepted = true;
    } catch (const std::exception& e) {
        // A lost report is not retried; the next one of the play follows the pairing rule as usual.
        SLOG(log(), warn, std::string(kindName(report.kind)) + " report lost, error=" + e.what(),
             {{"id", report.body.itemId.toStdString()}});
    } catch (...) {
        SLOG(log(), warn, std::string(kindName(report.kind)) + " report lost", {{"id", report.body.itemId.toStdString()}});
    }
    if (accepted)
        SLOG(log(), debug, std::string(kindName(report.kind)) + " report sent", {{"id", report.body.itemId.toStdString()}});
    // The object may be destroyed during the await; no member is touched before this check.
    if (!self)
        co_return;
    if (accepted && report.kind == Kind::Start) {
        std::lock_guard lock{m_mutex};
        // A reply that arrives after a stop, or after another item has started, no longer matches
        // and is ignored.
        if (m_startedItem == report.body.itemId)
            m_acceptedItem = report.body.itemId;
    }
    m_sending = false;
    if (report.kind == Kind::Start) {
        // The outcome of this item's own start: a later start of another item does not change it.
        if (m_lastStartAccepted.size() >= kRememberedStarts)
            m_lastStartAccepted.clear();
        m_lastStartAccepted.insert(report.body.itemId, accepted);
    }
    if (report.kind == Kind::Start && --m_startsOutstanding[report.body.itemId] <= 0) {
        // Refers to the coroutine's own copy of the report, so it stays valid after the entries
        // are removed.
        const QString& itemId = report.body.itemId;
        m_startsOutstanding.remove(itemId);
        // Copied out and removed before any callback runs, since a callback may destroy this
        // object; hence the second check of self.
        const auto waiters = m_startWaiters.values(itemId);
        m_startWaiters.remove(itemId);
        for (const auto& done : waiters)
            done(accepted);
        if (!self)
            co_return;
    }
    pump();
}

} // namespace sorvel::playback
