#include "Sorvel/session/SyncEngine.h"

#include "Sorvel/session/SessionKeys.h"
#include "Sorvel/session/SyncRecords.h"
#include "SorvelLog/Handoff.h"
#include "SorvelLog/UserMessage.h"

#include <qcoro/qcorofuture.h>

#include <QElapsedTimer>
#include <QPromise>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <type_traits>

namespace sorvel::session {

using client::ArtistItem;
using client::ItemQueryItems;
using log::str;

namespace {

QDateTime now() { return QDateTime::currentDateTimeUtc(); }

SyncType step(SyncType::Kind kind, ProgressState progress = {}) { return SyncType{kind, progress}; }

QString describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

/// Failures the user is not shown: the server could not be reached, or the job was told to stop.
bool isQuiet(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const client::NetworkError&) {
        return true;
    } catch (const SyncCancelledError&) {
        return true;
    } catch (...) {
        return false;
    }
}

/// The pages of one listing written in a few transactions instead of one each: a batch is committed
/// once it has been open for kBatchMs, so other connections never wait long for theirs.
class PageBatch {
public:
    static constexpr qint64 kBatchMs = 200;

    explicit PageBatch(model::Store& store) : m_batch{store, false} { m_age.start(); }
    void pageWritten()
    {
        if (m_age.elapsed() < kBatchMs)
            return;
        m_batch.commitAndContinue();
        m_age.restart();
    }
    void commit() { m_batch.commit(); }

private:
    model::StoreBatch m_batch;
    QElapsedTimer m_age;
};

/// The listing of one library's items of type T, in the server's order.
template <class T>
ItemQueryItems<T> libraryQuery(const QString& libraryId)
{
    ItemQueryItems<T> query;
    query.includeItemTypes = T::includeItemTypes();
    query.fields = T::fields();
    query.recursive = true;
    query.parentId = libraryId;
    return query;
}

/// The rows of a page whose ids could be server ids; the others are logged and counted in `unsyncable`.
/// A page passed as an rvalue gives its items' values to the rows.
template <class Page, class Item = typename std::remove_cvref_t<Page>::value_type,
          class Row = decltype(toUpsert(std::declval<const Item&>()))>
std::vector<Row> syncableRows(Page&& page, qint64& unsyncable, spdlog::logger& log, const char* what)
{
    std::vector<Row> rows;
    rows.reserve(page.size());
    for (auto& item : page) {
        if (!isSyncableId(item.id)) {
            ++unsyncable;
            SLOG(&log, warn, std::string{"skipping "} + what + " with an id that is no server id", {{"id", str(item.id.left(64))}});
            continue;
        }
        if constexpr (std::is_rvalue_reference_v<Page&&>)
            rows.push_back(toUpsert(std::move(item)));
        else
            rows.push_back(toUpsert(item));
    }
    return rows;
}

/// The same; every id received counts as seen.
template <class Item, class Row = decltype(toUpsert(std::declval<const Item&>()))>
std::vector<Row> syncableRows(const std::vector<Item>& page, QSet<QString>& seen, spdlog::logger& log, const char* what)
{
    for (const Item& item : page)
        seen.insert(item.id);
    qint64 unsyncable = 0;
    return syncableRows(page, unsyncable, log, what);
}

// The requests still under way refer to the listing's iterator, and end before its frame does: the
// page asked for next (`pending`, none once taken) and the one asked for ahead of it. What they bring,
// an error included, is dropped.
template <class Iterator, class Pending>
QCoro::Task<> settleRequests(Iterator& pages, std::optional<Pending>& pending)
{
    if (pending) {
        try {
            co_await std::move(*pending);
        } catch (...) {
        }
        pending.reset();
    }
    co_await pages.settle();
}

} // namespace

SyncEngine::SyncEngine(std::shared_ptr<client::Client> client, model::Store& store, model::Settings& settings,
                       DownloadFolders downloads, SyncEngineHooks hooks)
    : m_client{std::move(client)}
    , m_store{store}
    , m_settings{settings}
    , m_downloads{std::move(downloads)}
    , m_hooks{std::move(hooks)}
    , m_log{log::logger("SyncManager")}
{
}

void SyncEngine::cancel()
{
    m_cancelled = true;
    // Replies are children of the thread's network manager; aborting one resumes its awaiter with a
    // NetworkError, after which the job sees the flag.
    const auto replies = client::Client::networkManager().findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : replies)
        if (reply->isRunning())
            reply->abort();
}

bool SyncEngine::isLibraryStored(const QString& libraryId, const char* step)
{
    if (m_store.reads().library(libraryId))
        return true;
    m_log->warn("Failed to find library={} in {}", str(libraryId), step);
    return false;
}

void SyncEngine::throwIfCancelled() const
{
    if (m_cancelled)
        throw SyncCancelledError{};
}

// Steps are handed over as member pointers without arguments: GCC 12 mishandles temporaries with
// destructors (closures, std::function, QString) inside a co_await expression.
QCoro::Task<> SyncEngine::measureTime(const char* label, QCoro::Task<> (SyncEngine::*operation)())
{
    QElapsedTimer timer;
    timer.start();
    std::exception_ptr failure;
    try {
        co_await (this->*operation)();
    } catch (...) {
        failure = std::current_exception();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!failure) {
        m_log->info("{} completed, duration={:.3f} seconds", label, seconds);
        co_return;
    }
    m_log->info("{} failed, duration={:.3f} seconds, error={}", label, seconds, str(describe(failure)));
    std::rethrow_exception(failure);
}

// ---- Step publication

void SyncEngine::publish(const std::optional<SyncType>& value)
{
    m_settings.setValue(model::keys::syncType, value);
    if (m_hooks.syncTypeChanged)
        m_hooks.syncTypeChanged(value);
}

void SyncEngine::publishTotal(SyncType::Kind kind, qint64 count)
{
    // The count restarts with each library, so the total is that library's too.
    publish(step(kind, ProgressState::counted(0, count)));
}

void SyncEngine::publishProgress(SyncType::Kind kind, qint64 current)
{
    const auto stored = m_settings.value(model::keys::syncType);
    if (stored && stored->kind == kind && stored->progress.determinate)
        publish(step(kind, ProgressState::counted(current, stored->progress.total)));
}

void SyncEngine::noteListing(model::Entity entity, const QString& scope, qint64 seen, std::optional<qint64> total)
{
    if (total && seen >= *total)
        return;
    m_incomplete.insert(entity);
    SLOG(m_log, warn, "listing shorter than the server's count; nothing of it is pruned in this run",
         {{"entity", str(model::entityName(entity))},
          {"scope", str(scope)},
          {"seen", std::to_string(seen)},
          {"total", total ? std::to_string(*total) : std::string{"unknown"}}});
}

// ---- The full sync

QCoro::Task<> SyncEngine::sync()
{
    std::exception_ptr failure;
    try {
        co_await measureTime("sync() pageSize=200", &SyncEngine::runFullSync);
    } catch (...) {
        failure = std::current_exception();
    }
    // Whatever the outcome: a run that failed half-way filled the page cache and the log as well.
    m_store.releaseMemory();
    m_inFullSync = false;
    publish(std::nullopt);
    if (!m_hooks.fullSyncFinished)
        co_return;
    if (!failure)
        m_hooks.fullSyncFinished(SyncOutcome::Succeeded, {});
    else if (isQuiet(failure))
        m_hooks.fullSyncFinished(SyncOutcome::FailedQuietly, describe(failure));
    else
        m_hooks.fullSyncFinished(SyncOutcome::Failed, sorvel::userMessage(failure)); // the log has describe()
}

QCoro::Task<> SyncEngine::runFullSync()
{
    m_inFullSync = true;
    m_incomplete.clear();
    m_runStart = now();

    // The steps that publish themselves, in the order they run; the first failure ends the run.
    struct Step {
        SyncType::Kind kind;
        const char* label;
        QCoro::Task<> (SyncEngine::*run)();
    };
    static constexpr Step kSteps[] = {
        {SyncType::Kind::ServerInfo, "syncServerInfo()", &SyncEngine::syncServerInfo},
        {SyncType::Kind::Profile, "syncProfile()", &SyncEngine::syncProfile},
        {SyncType::Kind::Libraries, "syncLibraries()", &SyncEngine::syncLibrariesOfRun},
        {SyncType::Kind::RemoteEvents, "syncRemoteEvents()", &SyncEngine::syncRemoteEvents},
        {SyncType::Kind::Artists, "syncArtists()", &SyncEngine::syncArtistsOfRun},
        {SyncType::Kind::Albums, "syncAlbums()", &SyncEngine::syncAlbumsOfRun},
        {SyncType::Kind::Tracks, "syncTracks()", &SyncEngine::syncTracksOfRun},
        {SyncType::Kind::Playlists, "syncPlaylists()", &SyncEngine::syncPlaylists},
        {SyncType::Kind::Collections, "syncCollections()", &SyncEngine::syncCollections},
    };
    for (const Step& stepToRun : kSteps) {
        throwIfCancelled();
        publish(step(stepToRun.kind, ProgressState::indeterminate()));
        co_await measureTime(stepToRun.label, stepToRun.run);
    }
    throwIfCancelled();
    // The vocabulary of the platform's voice control has no counterpart here; the step stays for its log line.
    co_await measureTime("updateVocabulary()", &SyncEngine::updateVocabulary);
    co_await measureTime("updateSpotlightIndex()", &SyncEngine::updateSpotlightIndex);
    throwIfCancelled();
    m_settings.setValue(model::keys::lastSyncCompletedAt, std::optional{now()});
    // The refresh looks for items created after this run started, so that items the server created
    // while the run was under way are not missed. A run whose listing came up short may have missed
    // older items too: the cut-off stays where the last complete run put it.
    if (m_incomplete.empty())
        m_settings.setValue(keys::lastFullSyncStartedAt, std::optional{m_runStart});
    co_await measureTime("syncDownloads()", &SyncEngine::syncDownloads);
    throwIfCancelled();
    co_await measureTime("pruneExpriedRecords()", &SyncEngine::pruneExpiredRecordsOfRun);
}

QCoro::Task<> SyncEngine::syncServerInfo()
{
    auto info = co_await m_client->systemInfo();
    m_settings.setValue(model::keys::serverVersion, info.version());
    m_settings.setValue(model::keys::serverName, info.serverName);
}

QCoro::Task<> SyncEngine::syncProfile()
{
    auto user = co_await m_client->currentUser();
    m_settings.setValue(model::keys::username, user.name);
    m_settings.setValue(model::keys::transcodingEnabled, user.policy.enableAudioPlaybackTranscoding);
    m_settings.setValue(model::keys::enabledCollectionManagement, user.policy.enableCollectionManagement);
}

QCoro::Task<QStringList> SyncEngine::syncLibraries()
{
    auto views = co_await m_client->userViews();
    QSet<QString> seen;
    const auto rows = syncableRows(views.items, seen, *m_log, "library");
    m_store.syncWrites().upsertLibraries(rows, now());
    QStringList ids;
    for (const auto& row : rows)
        ids << row.id;
    co_return ids;
}

QCoro::Task<> SyncEngine::syncArtists(QString libraryId)
{
    throwIfCancelled();
    if (!isLibraryStored(libraryId, "syncArtists()"))
        co_return;
    // Counts the artists of this library, so that the progress is that of the library being synced.
    ItemQueryItems<ArtistItem> countQuery;
    countQuery.includeItemTypes = QStringList{QStringLiteral("Artist")};
    countQuery.fields = ArtistItem::fields();
    countQuery.recursive = true;
    countQuery.limit = 1;
    countQuery.parentId = libraryId;
    auto count = co_await m_client->artists(countQuery);
    publishTotal(SyncType::Kind::Artists, count.totalRecordCount);

    ItemQueryItems<ArtistItem> query;
    query.fields = ArtistItem::fields();
    query.recursive = true;
    query.parentId = libraryId;
    auto pages = m_client->artistsPaginator(kSyncPageSize, query).makeLookAheadIterator();
    std::optional<qint64> total = count.totalRecordCount;
    co_await writePages<ArtistItem>(std::move(pages), libraryId, total);
}

QCoro::Task<> SyncEngine::syncLibrariesOfRun() { m_runLibraryIds = co_await syncLibraries(); }

QCoro::Task<> SyncEngine::syncArtistsOfRun()
{
    const QStringList ids = m_runLibraryIds;
    for (const QString& id : ids)
        co_await syncArtists(id);
}

QCoro::Task<> SyncEngine::syncAlbumsOfRun()
{
    const QStringList ids = m_runLibraryIds;
    for (const QString& id : ids)
        co_await syncAlbums(id);
}

QCoro::Task<> SyncEngine::syncTracksOfRun()
{
    const QStringList ids = m_runLibraryIds;
    co_await syncTracks(ids);
}

QCoro::Task<std::optional<qint64>> SyncEngine::countLibraryItems(SyncType::Kind kind, QString libraryId)
{
    // The count only feeds the progress and the completeness check: a failed one is dropped and the
    // items are still listed.
    std::optional<qint64> total;
    try {
        if (kind == SyncType::Kind::Albums) {
            auto count =
                co_await m_client->albums(libraryId, std::optional<qint64>(1), client::SortBy::DateCreated, client::SortOrder::Asc);
            total = count.totalRecordCount;
        } else {
            auto count = co_await m_client->tracks(libraryId, 1, 0);
            total = count.totalRecordCount;
        }
    } catch (const std::exception& e) {
        SLOG(m_log, info, "count request failed", {{"library", str(libraryId)}, {"error", e.what()}});
    }
    throwIfCancelled();
    if (total)
        publishTotal(kind, *total);
    co_return total;
}

QCoro::Task<> SyncEngine::syncAlbums(QString libraryId)
{
    throwIfCancelled();
    if (!isLibraryStored(libraryId, "syncAlbums()"))
        co_return;
    std::optional<qint64> total = co_await countLibraryItems(SyncType::Kind::Albums, libraryId);
    auto pages =
        m_client->itemsPaginator<client::AlbumItem>(kSyncPageSize, libraryQuery<client::AlbumItem>(libraryId)).makeLookAheadIterator();
    co_await writePages<client::AlbumItem>(std::move(pages), libraryId, total);
}

// Writes one library's artists or albums page by page (from an iterator that asks for one page
// ahead), each page in one transaction, with the progress after every fifth page.
template <class T>
QCoro::Task<> SyncEngine::writePages(typename client::Paginator<T>::AsyncIterator pages, QString libraryId,
                                     std::optional<qint64> total)
{
    constexpr bool artists = std::is_same_v<T, ArtistItem>;
    const auto kind = artists ? SyncType::Kind::Artists : SyncType::Kind::Albums;
    qint64 unsyncable = 0;
    qint64 written = 0;
    qint64 pageNumber = 0;
    PageBatch batch{m_store};
    std::exception_ptr failure;
    // The next page is under way while this one is written.
    std::optional<QCoro::Task<std::optional<std::vector<T>>>> pending{pages.next()};
    while (pending) {
        std::optional<std::vector<T>> page;
        try {
            page = co_await std::move(*pending);
        } catch (...) {
            failure = std::current_exception();
        }
        pending.reset();
        if (failure || !page)
            break;
        if (!pages.isDone())
            pending.emplace(pages.next());
        try {
            throwIfCancelled();
            if constexpr (artists)
                m_store.syncWrites().upsertArtists(libraryId, syncableRows(*page, unsyncable, *m_log, "artist"), now());
            else
                m_store.syncWrites().upsertAlbums(libraryId, syncableRows(*page, unsyncable, *m_log, "album"), now());
            batch.pageWritten();
            written += qint64(page->size());
            if (++pageNumber % 5 == 0)
                publishProgress(kind, written);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            break;
    }
    co_await settleRequests(pages, pending);
    // The pages written before a failure stay, as each page does on its own.
    batch.commit();
    if (failure)
        std::rethrow_exception(failure);
    const auto entity = artists ? model::Entity::Artist : model::Entity::Album;
    noteListing(entity, libraryId, m_store.syncWrites().countSyncedSince(entity, libraryId, m_runStart) + unsyncable, total);
}

QCoro::Task<> SyncEngine::syncTracks(QStringList libraryIds)
{
    for (const QString& id : libraryIds) {
        throwIfCancelled();
        if (!isLibraryStored(id, "syncTracks()"))
            continue;
        co_await syncTracksOfLibrary(id);
    }
}

QCoro::Task<> SyncEngine::syncTracksOfLibrary(QString libraryId)
{
    std::optional<qint64> total = co_await countLibraryItems(SyncType::Kind::Tracks, libraryId);
    auto pages =
        m_client->itemsPaginator<client::TrackItem>(kSyncPageSize, libraryQuery<client::TrackItem>(libraryId)).makeLookAheadIterator();
    qint64 unsyncable = 0;
    qint64 written = 0;
    qint64 pageNumber = 0;
    model::TrackLoad load{m_store};
    PageBatch batch{m_store};
    // Four pages are under way at once: the next two in transfer (the iterator asks for one ahead),
    // this one decoded here, the previous one written on the writer thread. The store is used only by
    // the writer until the last write ends.
    std::optional<QCoro::Task<std::optional<std::vector<client::TrackItem>>>> pending{pages.next()};
    std::optional<QFuture<PageWrite>> writing;
    std::exception_ptr failure;
    while (pending) {
        std::optional<std::vector<client::TrackItem>> page;
        try {
            page = co_await std::move(*pending);
        } catch (...) {
            failure = std::current_exception();
        }
        pending.reset();
        if (failure || !page)
            break;
        if (!pages.isDone())
            pending.emplace(pages.next());
        model::EncodedTrackPage rows;
        try {
            throwIfCancelled();
            // Encoded here, beside the writer: it only binds what it writes.
            rows = model::encodeTrackPage(syncableRows(std::move(*page), unsyncable, *m_log, "track"));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure && writing) {
            const PageWrite done = co_await *writing;
            writing.reset();
            failure = reportPageWrite(done);
        }
        if (failure)
            break;
        writing = writeOnWriter([this, &batch, libraryId, rows = std::move(rows), synced = now()] {
            auto result = m_store.syncWrites().upsertTracks(libraryId, rows, synced);
            batch.pageWritten();
            return result;
        });
        written += qint64(page->size());
        if (++pageNumber % 5 == 0)
            publishProgress(SyncType::Kind::Tracks, written);
    }
    co_await settleRequests(pages, pending);
    if (writing) {
        const PageWrite done = co_await *writing;
        writing.reset();
        if (const auto error = reportPageWrite(done); error && !failure)
            failure = error;
    }
    // The pages written before a failure stay, as each page does on its own.
    try {
        batch.commit();
        load.finish();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    noteListing(model::Entity::Track, libraryId,
                m_store.syncWrites().countSyncedSince(model::Entity::Track, libraryId, m_runStart) + unsyncable, total);
}

QFuture<SyncEngine::PageWrite> SyncEngine::writeOnWriter(std::function<model::TrackUpsertResult()> write)
{
    if (!m_writer) {
        m_writer = std::make_unique<QThreadPool>();
        m_writer->setMaxThreadCount(1);
        m_writer->setExpiryTimeout(-1);
    }
    auto promise = std::make_shared<QPromise<PageWrite>>();
    QFuture<PageWrite> future = promise->future();
    promise->start();
    startOn(*m_writer, [promise, write = std::move(write)] {
        PageWrite done;
        try {
            done.result = write();
        } catch (...) {
            done.failure = std::current_exception();
        }
        promise->addResult(std::move(done));
        promise->finish();
    });
    return future;
}

std::exception_ptr SyncEngine::reportPageWrite(const PageWrite& done)
{
    for (const auto& [trackId, albumId] : done.result.missingAlbums)
        m_log->warn("Track.id={} expected albumId={} but has album.id=nil", str(trackId), str(albumId));
    return done.failure;
}

// ---- Pruning

QCoro::Task<> SyncEngine::pruneExpiredRecordsOfRun()
{
    const QDateTime runStart = m_runStart;
    std::set<model::Entity> entities{model::Entity::Artist,   model::Entity::Album,      model::Entity::Track,
                                     model::Entity::Playlist, model::Entity::Collection, model::Entity::Library};
    for (const auto entity : m_incomplete)
        entities.erase(entity);
    // A genre row is seen through the artists, albums and tracks that name it.
    const bool genresComplete = !m_incomplete.count(model::Entity::Artist) && !m_incomplete.count(model::Entity::Album)
                                && !m_incomplete.count(model::Entity::Track);
    if (genresComplete)
        entities.insert(model::Entity::Genre);
    m_store.syncWrites().pruneExpiredRecords(runStart, entities);
    co_return;
}

void SyncEngine::migrateTrackDownloadToMarkedForDownloadAt()
{
    m_log->info("migrateTrackDownloadToMarkedForDownloadAt() called");
    try {
        const qint64 marked = m_store.syncWrites().markTracksWithDownloads(now());
        m_log->info("Marked {} tracks as downloaded.", marked);
    } catch (const std::exception& e) {
        m_log->error("Failed to update tracks: {}", e.what());
        throw;
    }
}

QCoro::Task<> SyncEngine::updateVocabulary() { co_return; }

QCoro::Task<> SyncEngine::updateSpotlightIndex()
{
    if (m_hooks.updateSpotlightIndex)
        m_hooks.updateSpotlightIndex();
    co_return;
}

// ---- The refresh

QCoro::Task<> SyncEngine::refresh()
{
    const auto since = m_settings.value(keys::lastFullSyncStartedAt);
    if (!since) {
        m_log->info("refresh() called but no lastSyncCompletedAt set, skipping...");
        co_return;
    }
    std::exception_ptr failure;
    try {
        m_refreshSince = *since;
        co_await measureTime("refresh() pageSize=200", &SyncEngine::runRefresh);
    } catch (...) {
        failure = std::current_exception();
    }
    m_store.releaseMemory();
    publish(std::nullopt);
    if (failure && !isQuiet(failure))
        m_log->error("Failed to refresh: {}", str(describe(failure)));
    if (failure && m_cancelled)
        std::rethrow_exception(failure);
}

QCoro::Task<> SyncEngine::runRefresh()
{
    QStringList libraryIds = co_await syncLibraries();
    throwIfCancelled();
    // The playlists are listed and fetched while the libraries' new items are; they are written after
    // them, as their entries link the tracks.
    co_await syncPlaylistsAfter(refreshLibraries(std::move(libraryIds), m_refreshSince));
    co_await measureTime("updateSpotlightIndex()", &SyncEngine::updateSpotlightIndex);
    m_settings.setValue(model::keys::lastRefreshCompletedAt, std::optional{now()});
}

QCoro::Task<> SyncEngine::refreshLibraries(QStringList libraryIds, QDateTime since)
{
    for (const QString& id : libraryIds) {
        throwIfCancelled();
        if (!isLibraryStored(id, "refresh()"))
            continue;
        co_await refreshArtists(id, since);
        co_await refreshAlbumsAndTracks(id, since);
    }
    throwIfCancelled();
}

QCoro::Task<> SyncEngine::refreshArtists(QString libraryId, QDateTime since)
{
    ItemQueryItems<ArtistItem> query;
    query.fields = ArtistItem::fields();
    query.recursive = true;
    query.parentId = libraryId;
    query.sortBy = client::SortBy::DateCreated;
    query.sortOrder = client::SortOrder::Desc;
    auto pages = m_client->artistsPaginator(kSyncPageSize, query).makeAsyncIterator();
    QSet<QString> seen;
    for (;;) {
        auto page = co_await pages.next();
        if (!page)
            break;
        throwIfCancelled();
        QDateTime oldest = since;
        std::vector<ArtistItem> newer;
        for (const ArtistItem& artist : *page) {
            if (!artist.dateAdded)
                continue;
            oldest = std::min(oldest, *artist.dateAdded);
            if (*artist.dateAdded > since)
                newer.push_back(artist);
        }
        if (!newer.empty())
            m_store.syncWrites().upsertArtists(libraryId, syncableRows(newer, seen, *m_log, "artist"), now());
        if (oldest < since)
            break;
    }
}

QCoro::Task<> SyncEngine::refreshAlbumsAndTracks(QString libraryId, QDateTime since)
{
    auto pages = m_client->jellyfinItemsPaginator(kSyncPageSize, libraryId).makeAsyncIterator();
    QSet<QString> seen;
    for (;;) {
        auto page = co_await pages.next();
        if (!page)
            break;
        throwIfCancelled();
        QDateTime oldest = since;
        std::vector<client::AlbumItem> albums;
        std::vector<client::TrackItem> tracks;
        for (const auto& item : *page) {
            const QDateTime added = item.dateAdded();
            oldest = std::min(oldest, added);
            if (!(added > since))
                continue;
            if (const auto* album = item.album())
                albums.push_back(*album);
            else if (const auto* track = item.track())
                tracks.push_back(*track);
        }
        if (!albums.empty())
            m_store.syncWrites().upsertAlbums(libraryId, syncableRows(albums, seen, *m_log, "album"), now());
        if (!tracks.empty())
            m_store.syncWrites().upsertTracks(libraryId, syncableRows(tracks, seen, *m_log, "track"), now());
        if (oldest < since)
            break;
    }
}

} // namespace sorvel::session
