/*
 * Keeps the waiting and running jobs and lets callers share them. request() adds a job at the back
 * or returns a matching one, startNext() moves the front job to running, and finishRunning()
 * releases it and wakes whoever listens to its finished() signal. Until then startNext() hands out
 * nothing.
 */
#include "Sorvel/session/SyncJobQueue.h"

namespace sorvel::session {

void SyncJob::finish(std::exception_ptr error)
{
    if (m_done)
        return;
    // The state and the error are set before the signal, because a listener resumed by finished()
    // reads them at once.
    m_done = true;
    m_error = std::move(error);
    emit finished();
}

std::shared_ptr<SyncJob> SyncJobQueue::findWaiting(SyncJobKind kind, const QString& argument) const
{
    for (const auto& job : m_waiting)
        if (job->kind() == kind && job->argument() == argument)
            return job;
    return nullptr;
}

std::shared_ptr<SyncJob> SyncJobQueue::request(SyncJobKind kind, const QString& argument)
{
    const bool fullSyncRunning = m_running && m_running->kind() == SyncJobKind::FullSync;
    switch (kind) {
    case SyncJobKind::FullSync:
        if (fullSyncRunning)
            return m_running;
        break;
    case SyncJobKind::Refresh:
        // A full sync does everything a refresh does, and more.
        if (fullSyncRunning)
            return m_running;
        // Looked up before a running refresh: with a refresh running and a full sync waiting, the
        // request joins the full sync.
        if (auto waiting = findWaiting(SyncJobKind::FullSync, {}))
            return waiting;
        if (m_running && m_running->kind() == SyncJobKind::Refresh)
            return m_running;
        break;
    case SyncJobKind::RemoteEvents:
    case SyncJobKind::Playlist:
    case SyncJobKind::Collections:
    case SyncJobKind::Collection:
    case SyncJobKind::Migration:
        // A running one may have read its rows before the latest change: only a waiting one is joined.
        break;
    }
    // Kind and argument must both match, so requests for two different playlists stay two jobs.
    if (auto waiting = findWaiting(kind, argument))
        return waiting;
    auto job = std::make_shared<SyncJob>(kind, argument);
    m_waiting.push_back(job);
    return job;
}

std::shared_ptr<SyncJob> SyncJobQueue::startNext()
{
    if (m_running || m_waiting.empty())
        return nullptr;
    m_running = m_waiting.front();
    m_waiting.pop_front();
    m_running->markStarted();
    return m_running;
}

void SyncJobQueue::finishRunning(std::exception_ptr error)
{
    if (!m_running)
        return;
    // The slot is emptied first: code resumed by finished() may request or start a job and must
    // not find the ended one here.
    auto job = std::move(m_running);
    m_running.reset();
    job->finish(std::move(error));
}

std::vector<std::shared_ptr<SyncJob>> SyncJobQueue::takeWaiting()
{
    std::vector<std::shared_ptr<SyncJob>> out{m_waiting.begin(), m_waiting.end()};
    m_waiting.clear();
    return out;
}

} // namespace sorvel::session
