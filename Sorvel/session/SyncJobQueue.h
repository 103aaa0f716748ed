#pragma once
// The session's queue of store-writing sync jobs: one runs at a time, in request order. A request that
// would repeat work already waiting joins it: a second full sync joins the running or waiting one, a
// refresh joins a full sync (it never runs during one), and a push of remote events joins a waiting push,
// so a push requested while one runs schedules exactly one follow-up. Main thread only.

#include <QObject>
#include <QString>

#include <deque>
#include <exception>
#include <memory>
#include <vector>

namespace sorvel::session {

enum class SyncJobKind { FullSync, Refresh, RemoteEvents, Playlist, Collections, Collection, Migration };

/// One requested job; everyone who asked for it awaits the same object. Main thread.
class SyncJob : public QObject {
    Q_OBJECT
public:
    SyncJob(SyncJobKind kind, QString argument) : m_kind{kind}, m_argument{std::move(argument)} {}

    SyncJobKind kind() const { return m_kind; }
    /// The playlist or collection id, empty for the other kinds.
    const QString& argument() const { return m_argument; }
    bool isStarted() const { return m_started; }
    bool isDone() const { return m_done; }
    /// The job's failure, null when it succeeded (or has not ended).
    std::exception_ptr error() const { return m_error; }

    void markStarted() { m_started = true; }
    /// Ends the job once; later calls are ignored.
    void finish(std::exception_ptr error);

signals:
    void finished();

private:
    SyncJobKind m_kind;
    QString m_argument;
    bool m_started = false;
    bool m_done = false;
    std::exception_ptr m_error;
};

class SyncJobQueue {
public:
    /// The job that will do the requested work: an existing one it joins, or a new one at the end.
    std::shared_ptr<SyncJob> request(SyncJobKind kind, const QString& argument = {});

    /// Starts the first waiting job when none runs; returns it, or null.
    std::shared_ptr<SyncJob> startNext();
    std::shared_ptr<SyncJob> running() const { return m_running; }
    /// Ends the running job with `error` and forgets it.
    void finishRunning(std::exception_ptr error);
    /// Removes every waiting job and returns them (the caller ends them).
    std::vector<std::shared_ptr<SyncJob>> takeWaiting();
    std::size_t waitingCount() const { return m_waiting.size(); }

private:
    std::shared_ptr<SyncJob> findWaiting(SyncJobKind kind, const QString& argument) const;

    std::shared_ptr<SyncJob> m_running;
    std::deque<std::shared_ptr<SyncJob>> m_waiting;
};

} // namespace sorvel::session
