#pragma once
// The sync engine's steps: it mirrors the server's music libraries into the store in a fixed order,
// pushes queued local changes, gives downloaded files their records and removes what the server no
// longer lists. One SyncEngine lives on the session's sync thread (SyncManager owns that thread) and is
// used only there: every request it sends belongs to that thread, and so does its store connection,
// except while the track pages of a listing are written on the engine's writer thread. Each unit of
// work (a page, a playlist with its entries, the collections, one accepted event, the reconciliation, the
// prune) is one store transaction.

#include "Sorvel/model/Store.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/SyncType.h"
#include "SorvelLog/Log.h"
#include "server-client/Client.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QFuture>
#include <QThreadPool>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

namespace sorvel::session {

using SyncType = model::SyncType;
using ProgressState = model::ProgressState;

/// A job stopped because the session asked every job to stop (sign-out, the session ending).
class SyncCancelledError : public std::runtime_error {
public:
    SyncCancelledError() : std::runtime_error{"the sync was cancelled"} {}
};

/// What a full sync reports when it ends.
enum class SyncOutcome {
    Succeeded,     // every step ran: the last failure shown to the user is cleared
    Failed,        // a step failed with an error the user is shown
    FailedQuietly, // the server could not be reached, or the run was cancelled: logged only
};

struct SyncEngineHooks {
    /// After each write of the step setting; sync thread.
    std::function<void(const std::optional<SyncType>&)> syncTypeChanged;
    /// Rebuilds the search index of the library; sync thread. May be empty.
    std::function<void()> updateSpotlightIndex;
    /// When a full sync ends, with the text of the failure for Failed; sync thread.
    std::function<void(SyncOutcome, const QString&)> fullSyncFinished;
};

/// Where downloaded files are reconciled from: `dataDirectory` is the base that stored relative paths
/// start from, `downloadsDirectory` the folder of the files (inside it).
struct DownloadFolders {
    QString dataDirectory;
    QString downloadsDirectory;
};

class SyncEngine {
public:
    static constexpr qint64 kSyncPageSize = 200;

    /// `client` is shared with the session (it is safe to use from any thread); `store` is this
    /// thread's own connection. Sync thread.
    SyncEngine(std::shared_ptr<client::Client> client, model::Store& store, model::Settings& settings, DownloadFolders downloads,
               SyncEngineHooks hooks);

    // Jobs. Each runs on the sync thread, one at a time (SyncManager queues them).

    /// The full sync. Never throws: the outcome goes to the settings, the log and fullSyncFinished.
    QCoro::Task<> sync();
    /// The incremental refresh: new artists, albums and tracks since the last full sync, and the
    /// playlists. Never throws (a cancellation is rethrown).
    QCoro::Task<> refresh();
    /// Sends the pending remote events oldest first. Throws only when the pending rows cannot be read
    /// (StoreError) and when cancelled.
    QCoro::Task<> syncRemoteEvents();
    /// Throw what the client and the store throw.
    QCoro::Task<> syncPlaylists();
    QCoro::Task<> syncPlaylist(QString playlistId);
    QCoro::Task<> syncCollections();
    QCoro::Task<> syncCollection(QString collectionId);
    /// Never throws (a cancellation is rethrown).
    QCoro::Task<> syncDownloads();
    /// Marks every track that has a download record as marked for download. Logs its failure.
    /// Logs and rethrows a failed update.
    void migrateTrackDownloadToMarkedForDownloadAt();

    /// Stops the running job at its next request or page: aborts the requests in flight on this
    /// thread. The job then throws SyncCancelledError. Sync thread.
    void cancel();
    /// Lets the next job run. Sync thread.
    void resetCancel() { m_cancelled = false; }
    bool isCancelled() const { return m_cancelled; }

private:
    /// A playlist and its entries as the server lists them, ready to be stored in one write.
    struct FetchedPlaylist {
        model::PlaylistUpsert playlist;
        std::vector<model::PlaylistEntryUpsert> entries;
    };
    QCoro::Task<FetchedPlaylist> fetchPlaylist(QString playlistId);
    /// The playlist step, whose first write waits for `before` (running already): the server lists the
    /// playlists and their first entries meanwhile. Rethrows the failure of `before` over its own.
    QCoro::Task<> syncPlaylistsAfter(std::optional<QCoro::Task<>> before);
    /// The playlist as given, with its entries fetched.
    QCoro::Task<FetchedPlaylist> fetchEntries(client::Playlist playlist);

    // Steps of the full sync (and of the refresh), in their order.
    QCoro::Task<> runFullSync();
    QCoro::Task<> syncServerInfo();
    QCoro::Task<> syncProfile();
    QCoro::Task<QStringList> syncLibraries();
    QCoro::Task<> syncLibrariesOfRun();
    QCoro::Task<> syncArtistsOfRun();
    QCoro::Task<> syncArtists(QString libraryId);
    QCoro::Task<> syncAlbumsOfRun();
    template <class T>
    QCoro::Task<> writePages(typename client::Paginator<T>::AsyncIterator pages, QString libraryId, std::optional<qint64> total);
    /// The library's count of albums or tracks, published as the step's total; none when the count
    /// request failed.
    QCoro::Task<std::optional<qint64>> countLibraryItems(SyncType::Kind kind, QString libraryId);
    QCoro::Task<> syncAlbums(QString libraryId);
    QCoro::Task<> syncTracksOfRun();
    QCoro::Task<> syncTracks(QStringList libraryIds);
    QCoro::Task<> syncTracksOfLibrary(QString libraryId);
    QCoro::Task<> pruneExpiredRecordsOfRun();
    QCoro::Task<> runRefresh();
    QCoro::Task<> refreshArtists(QString libraryId, QDateTime since);
    QCoro::Task<> refreshAlbumsAndTracks(QString libraryId, QDateTime since);
    QCoro::Task<> refreshLibraries(QStringList libraryIds, QDateTime since);
    QCoro::Task<> updateVocabulary();
    QCoro::Task<> updateSpotlightIndex();

    /// Runs the step and logs its duration and outcome under `label`; rethrows its failure.
    QCoro::Task<> measureTime(const char* label, QCoro::Task<> (SyncEngine::*operation)());

    void publish(const std::optional<SyncType>& value);
    /// Starts the step's progress at 0 of `count`, the size of the library now synced.
    void publishTotal(SyncType::Kind step, qint64 count);
    /// Sets the step's current count when it has a total.
    void publishProgress(SyncType::Kind step, qint64 current);
    /// An entity whose listing came up short is not pruned in this run. `seen`: the distinct items the
    /// listing gave, counted in the store (the rows of the library stamped in this run), so that the
    /// count costs no memory that grows with the library.
    void noteListing(model::Entity entity, const QString& scope, qint64 seen, std::optional<qint64> total);
    void throwIfCancelled() const;
    /// Whether the library has its row; a library without one is skipped with a warning.
    bool isLibraryStored(const QString& libraryId, const char* step);

    /// One page of tracks written on the writer thread: what the store reports, or its failure.
    struct PageWrite {
        model::TrackUpsertResult result;
        std::exception_ptr failure;
    };
    /// Runs `write` on the writer thread, which uses m_store while it runs: nothing else touches the
    /// store until the returned future has finished.
    QFuture<PageWrite> writeOnWriter(std::function<model::TrackUpsertResult()> write);
    /// Logs what a page write reports; returns its failure.
    std::exception_ptr reportPageWrite(const PageWrite& done);

    std::shared_ptr<client::Client> m_client;
    model::Store& m_store;
    model::Settings& m_settings;
    DownloadFolders m_downloads;
    SyncEngineHooks m_hooks;
    std::shared_ptr<spdlog::logger> m_log;
    std::atomic<bool> m_cancelled{false};
    std::set<model::Entity> m_incomplete; // of the running full sync
    QDateTime m_runStart;                 // of the running full sync
    QStringList m_runLibraryIds;          // of the running full sync
    QDateTime m_refreshSince;             // of the running refresh
    bool m_inFullSync = false;
    std::unique_ptr<QThreadPool> m_writer; // one thread, made with the first page it writes
};

} // namespace sorvel::session
