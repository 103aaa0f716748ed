/*
 * Runs the session's sync jobs on a thread of their own and lets callers await them. A request
 * goes through the job queue to pump(), which posts the started job to the worker; the worker runs
 * it on the engine and posts the result back to jobFinished(), which ends the job and pumps the
 * next. The queue and the published step belong to the manager's thread, the store connection and
 * the engine to the sync thread, and the two sides meet only through posted calls.
 */
#include "Sorvel/session/SyncManager.h"

#include "SorvelLog/Log.h"
#include "SorvelLog/Handoff.h"

#include <qcoro/qcorosignal.h>

#include <QJsonDocument>
#include <QMetaObject>
#include <QTimer>

namespace sorvel::session {

/// The sync thread's side: the engine with its store connection. Lives on the sync thread; the manager
/// reaches it only through queued calls.
class SyncWorker : public QObject {
public:
    SyncWorker(std::shared_ptr<client::Client> client, SyncManagerEnvironment environment, SyncManager* manager)
        : m_client{std::move(client)}
        , m_environment{std::move(environment)}
        , m_manager{manager}
    {
    }

    // Sync thread: opens the connection and makes the engine.
    void open()
    {
        try {
            m_store = m_environment.openStore();
            SyncEngineHooks hooks;
            // The engine calls its hooks on the sync thread, so those that touch the manager are
            // posted to it; updateSpotlightIndex is passed through and runs on the sync thread.
            hooks.syncTypeChanged = [this](const std::optional<SyncType>& value) {
                postTo(
                    m_manager, [manager = m_manager, value] { manager->setSyncType(value); }, Qt::QueuedConnection);
            };
            hooks.updateSpotlightIndex = m_environment.updateSpotlightIndex;
            hooks.fullSyncFinished = [this](SyncOutcome outcome, const QString& text) {
                postTo(
                    m_manager, [manager = m_manager, outcome, text] { emit manager->fullSyncFinished(outcome, text); },
                    Qt::QueuedConnection);
            };
            m_engine =
                std::make_unique<SyncEngine>(m_client, *m_store, *m_environment.settings, m_environment.downloads, std::move(hooks));
        } catch (...) {
            // Kept rather than thrown: each job started later ends with this failure, as there is
            // no engine to run it.
            m_openFailure = std::current_exception();
            log::logger("SyncManager")->error("opening the sync thread's store failed");
        }
    }

    // Sync thread: starts one job; the manager hears of its end through jobFinished().
    void start(SyncJobKind kind, QString argument) { runJob(kind, std::move(argument)); }

    // Sync thread.
    void cancel()
    {
        if (m_engine)
            m_engine->cancel();
    }

    // Sync thread: cancels the running job and ends the thread once the job has unwound. Quitting at
    // once would leave its coroutines suspended for good: an aborted reply resumes its awaiter through
    // this thread's event loop.
    void stop()
    {
        // Set before cancel(), since a job that unwinds from then on must see it in order to end
        // the thread.
        m_stopping = true;
        cancel();
        if (m_runningJobs == 0)
            QThread::currentThread()->quit();
    }

private:
    // A top-level task: it catches everything and reports it.
    QCoro::Task<> runJob(SyncJobKind kind, QString argument)
    {
        ++m_runningJobs;
        std::exception_ptr failure = m_openFailure;
        if (!failure) {
            // A cancel can arrive after the job it was meant for has ended; clearing the flag here
            // keeps it from stopping this job.
            m_engine->resetCancel();
            try {
                switch (kind) {
                case SyncJobKind::FullSync: co_await m_engine->sync(); break;
                case SyncJobKind::Refresh: co_await m_engine->refresh(); break;
                case SyncJobKind::RemoteEvents: co_await m_engine->syncRemoteEvents(); break;
                case SyncJobKind::Playlist: co_await m_engine->syncPlaylist(argument); break;
                case SyncJobKind::Collections: co_await m_engine->syncCollections(); break;
                case SyncJobKind::Collection: co_await m_engine->syncCollection(argument); break;
                case SyncJobKind::Migration: m_engine->migrateTrackDownloadToMarkedForDownloadAt(); break;
                }
            } catch (...) {
                failure = std::current_exception();
            }
            // A request stopped by cancel() reaches the job as a network failure; it is a cancellation.
            if (failure && m_engine->isCancelled())
                failure = std::make_exception_ptr(SyncCancelledError{});
        }
        // Posted on success too, with a null failure: the queue starts nothing further until
        // jobFinished() has run.
        postTo(
            m_manager, [manager = m_manager, failure] { manager->jobFinished(failure); }, Qt::QueuedConnection);
        // When stop() found this job still running it left the thread alive, so the last job to
        // unwind quits it.
        if (--m_runningJobs == 0 && m_stopping)
            QThread::currentThread()->quit();
    }

    std::shared_ptr<client::Client> m_client;
    SyncManagerEnvironment m_environment;
    // Outlives the worker's use of it, because the manager's destructor waits for the thread to
    // end.
    SyncManager* m_manager;
    std::unique_ptr<model::Store> m_store;
    // Declared after the store and the environment, whose objects it refers to, so that it is
    // destroyed before them.
    std::unique_ptr<SyncEngine> m_engine;
    std::exception_ptr m_openFailure;
    int m_runningJobs = 0;
    bool m_stopping = false;
};

SyncManager::SyncManager(std::shared_ptr<client::Client> client, SyncManagerEnvironment environment, QObject* parent) : QObject{parent}
{
    m_thread.setObjectName(QStringLiteral("SyncManager"));
    // Made without a parent, since Qt does not move an object that has one to another thread.
    m_worker = new SyncWorker{std::move(client), std::move(environment), this};
    m_worker->moveToThread(&m_thread);
    // Deferred deletions still run after finished(), so the worker goes away on the sync thread,
    // together with its engine and store connection.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    // Queued ahead of any job, so the engine exists, or the failure is recorded, before the first
    // start().
    postTo(
        m_worker, [worker = m_worker] { worker->open(); }, Qt::QueuedConnection);
}

SyncManager::~SyncManager()
{
    // Waiting jobs never reached the worker, so they are ended here; otherwise their awaiters
    // would stay suspended.
    for (const auto& job : m_queue.takeWaiting())
        job->finish(std::make_exception_ptr(SyncCancelledError{}));
    postTo(m_worker, [worker = m_worker] { worker->stop(); });
    m_thread.wait();
    // This thread was blocked in wait(), so a result posted by the worker has not been handled and
    // the job still counts as running. It ends as cancelled even if its work was completed. Does
    // nothing when no job runs.
    m_queue.finishRunning(std::make_exception_ptr(SyncCancelledError{}));
}

QCoro::Task<> SyncManager::await(std::shared_ptr<SyncJob> job)
{
    // A finished job does not emit again, so waiting for its signal would never end. The shared
    // pointer held by the coroutine keeps the job alive until its error has been read.
    if (!job->isDone())
        co_await qCoro(job.get(), &SyncJob::finished);
    if (job->error())
        std::rethrow_exception(job->error());
}

QCoro::Task<> SyncManager::run(SyncJobKind kind, QString argument)
{
    auto job = m_queue.request(kind, argument);
    // Starts the job at once if the queue is idle; otherwise jobFinished() gets to it later.
    pump();
    return await(std::move(job));
}

void SyncManager::pump()
{
    const auto job = m_queue.startNext();
    if (!job)
        return;
    postTo(
        m_worker, [worker = m_worker, kind = job->kind(), argument = job->argument()] { worker->start(kind, argument); },
        Qt::QueuedConnection);
}

void SyncManager::jobFinished(std::exception_ptr error)
{
    m_queue.finishRunning(std::move(error));
    pump();
}

QString SyncManager::syncTypeJson() const
{
    return m_syncType ? QString::fromUtf8(QJsonDocument{m_syncType->toJson()}.toJson(QJsonDocument::Compact)) : QString{};
}

void SyncManager::setSyncType(std::optional<SyncType> value)
{
    // Repeated values are dropped, so listeners hear only of real changes.
    if (value == m_syncType)
        return;
    m_syncType = value;
    emit syncTypeChanged();
}

// Blocks until the worker has set the flag and aborted the requests, so it must not be called on
// the sync thread, where it would deadlock. The job itself is still unwinding on return and stays
// the running one until jobFinished().
void SyncManager::cancelRunning()
{
    if (m_queue.running())
        postTo(
            m_worker, [worker = m_worker] { worker->cancel(); }, Qt::BlockingQueuedConnection);
}

QCoro::Task<> SyncManager::sync()
{
    try {
        co_await run(SyncJobKind::FullSync);
    } catch (...) {
        // Reported by the engine; a cancelled sync has nothing to report.
    }
}

// Completes normally even when the refresh, or the full sync it joined, fails or is cancelled.
QCoro::Task<> SyncManager::refresh()
{
    try {
        co_await run(SyncJobKind::Refresh);
    } catch (...) {
    }
}

QCoro::Task<> SyncManager::syncRemoteEvents() { return run(SyncJobKind::RemoteEvents); }

void SyncManager::requestRemoteEventPush()
{
    // The queue may be touched only on the manager's thread, so the request itself is made there.
    postTo(
        this,
        [this] {
            m_queue.request(SyncJobKind::RemoteEvents); // joins a push that waits; its outcome is logged
            pump();
        },
        Qt::QueuedConnection);
}
QCoro::Task<> SyncManager::syncPlaylist(QString playlistId) { return run(SyncJobKind::Playlist, std::move(playlistId)); }
QCoro::Task<> SyncManager::syncCollections() { return run(SyncJobKind::Collections); }
QCoro::Task<> SyncManager::syncCollection(QString collectionId) { return run(SyncJobKind::Collection, std::move(collectionId)); }

QCoro::Task<bool> SyncManager::migrateTrackDownloadToMarkedForDownloadAt()
{
    try {
        co_await run(SyncJobKind::Migration);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<> SyncManager::cancelAll()
{
    // The waiting jobs are taken out first, or the end of the running one would start the next of
    // them.
    for (const auto& job : m_queue.takeWaiting())
        job->finish(std::make_exception_ptr(SyncCancelledError{}));
    auto running = m_queue.running();
    if (!running)
        co_return;
    cancelRunning();
    try {
        co_await await(running);
    } catch (...) {
    }
}

QCoro::Task<> SyncManager::pushRemoteEventsBriefly(int timeoutMs)
{
    auto job = m_queue.request(SyncJobKind::RemoteEvents);
    pump();
    QPointer self{this};
    QTimer::singleShot(timeoutMs, this, [self, job] {
        // Cancels only if this very job is running by then: if it has ended, the job now running
        // is someone else's and goes on.
        if (self && self->m_queue.running() == job)
            self->cancelRunning();
    });
    try {
        co_await await(job);
    } catch (...) {
    }
}

} // namespace sorvel::session
