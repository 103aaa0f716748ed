#pragma once
// The session's sync engine as the rest of the app sees it: every store-writing sync job of the session
// (full sync, refresh, one playlist, the collections, the push of remote events, the download-mark
// migration) goes through one SyncManager, which runs them one at a time on its own thread with its own
// store connection and network manager (see SyncJobQueue for how a request joins work already waiting).
// The public members are for the main thread; their tasks resume there.

#include "Sorvel/model/Store.h"
#include "Sorvel/model/StoreChange.h"
#include "Sorvel/session/SyncEngine.h"
#include "Sorvel/session/SyncJobQueue.h"
#include "server-client/Client.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

namespace sorvel::session {

class SyncWorker;

/// What a SyncManager needs besides the client.
struct SyncManagerEnvironment {
    /// Opens the sync thread's own store connection, whose commits are announced to the live models (at
    /// most a few times a second while a job writes page after page). Called on the sync thread; throws
    /// StoreError.
    std::function<std::unique_ptr<model::Store>()> openStore;
    model::Settings* settings = nullptr; // outlives the manager
    DownloadFolders downloads;
    /// Rebuilds the library's search index; sync thread. May be empty.
    std::function<void()> updateSpotlightIndex;
};

class SyncManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString syncTypeJson READ syncTypeJson NOTIFY syncTypeChanged)
public:
    using SyncType = model::SyncType;
    using ProgressState = model::ProgressState;

    /// Starts the sync thread. A store that cannot be opened there fails every job with its error.
    SyncManager(std::shared_ptr<client::Client> client, SyncManagerEnvironment environment, QObject* parent = nullptr);
    /// Stops the running job and the thread; jobs still waiting end with SyncCancelledError.
    ~SyncManager() override;

    /// The full sync; joins one that runs or waits. Never throws: the outcome is in the settings and
    /// fullSyncFinished().
    QCoro::Task<> sync();
    /// The incremental refresh; joins a full sync that runs or waits. Never throws.
    QCoro::Task<> refresh();
    /// Pushes the pending remote events. A request while a push runs schedules one follow-up. Throws
    /// StoreError when the pending rows cannot be read, SyncCancelledError when cancelled.
    QCoro::Task<> syncRemoteEvents();
    /// Asks for a push without waiting for it (a played track, say). Any thread; never throws.
    void requestRemoteEventPush();
    /// Throw what the client and the store throw, or SyncCancelledError.
    QCoro::Task<> syncPlaylist(QString playlistId);
    QCoro::Task<> syncCollections();
    QCoro::Task<> syncCollection(QString collectionId);
    /// Marks every track with a download record as marked for download. Gives whether the update was
    /// made (a failure is logged); never throws.
    QCoro::Task<bool> migrateTrackDownloadToMarkedForDownloadAt();

    /// Ends every waiting job with SyncCancelledError, stops the running one and returns once it ended.
    QCoro::Task<> cancelAll();
    /// One push of the pending remote events that is stopped after `timeoutMs`. Never throws.
    QCoro::Task<> pushRemoteEventsBriefly(int timeoutMs);

    /// The step now running, as published by the engine.
    std::optional<SyncType> syncType() const { return m_syncType; }
    QString syncTypeJson() const;
    bool isBusy() const { return m_queue.running() != nullptr; }

signals:
    void syncTypeChanged();
    /// A full sync ended; `errorText` is the failure shown to the user for SyncOutcome::Failed.
    void fullSyncFinished(sorvel::session::SyncOutcome outcome, const QString& errorText);

private:
    friend class SyncWorker;
    QCoro::Task<> run(SyncJobKind kind, QString argument = {});
    static QCoro::Task<> await(std::shared_ptr<SyncJob> job);
    void pump();
    void jobFinished(std::exception_ptr error);
    void setSyncType(std::optional<SyncType> value);
    void cancelRunning();

    SyncJobQueue m_queue;
    std::optional<SyncType> m_syncType;
    QThread m_thread;
    SyncWorker* m_worker = nullptr; // lives on m_thread, deleted when it finishes
};

} // namespace sorvel::session
