// The sync engine's list steps (playlists, collections), the download reconciliation and the replay of
// queued local changes.

#include "Sorvel/session/SyncEngine.h"

#include "Sorvel/session/SyncRecords.h"
#include "SorvelPlayer/Format.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <deque>

namespace sorvel::session {

using log::str;

namespace {

QDateTime now() { return QDateTime::currentDateTimeUtc(); }

} // namespace

// ---- Playlists

QCoro::Task<> SyncEngine::syncPlaylists() { co_await syncPlaylistsAfter(std::nullopt); }

QCoro::Task<> SyncEngine::syncPlaylistsAfter(std::optional<QCoro::Task<>> before)
{
    // The list holds every field of a playlist that is stored (it is asked for with the fields of one
    // playlist), so only the entries are fetched. A few playlists are fetched ahead while the one before
    // is written, so the many small lists do not wait on one round trip after another. They are still
    // stored one by one, in the server's order.
    constexpr std::size_t kPlaylistsInFlight = 6;
    std::deque<QCoro::Task<FetchedPlaylist>> inFlight;
    std::vector<client::Playlist> playlists;
    std::size_t next = 0;
    const auto fetchAhead = [&] {
        while (next < playlists.size() && inFlight.size() < kPlaylistsInFlight)
            inFlight.push_back(fetchEntries(std::move(playlists[next++])));
    };
    std::vector<qint64> unchanged;
    qint64 seen = 0;
    qint64 total = 0;
    bool waited = !before;
    std::exception_ptr failure;
    try {
        auto list = co_await m_client->playlists();
        QSet<QString> ids;
        for (auto& playlist : list.items) {
            ids.insert(playlist.id);
            if (!isSyncableId(playlist.id)) {
                SLOG(m_log, warn, "skipping playlist with an id that is no server id", {{"id", str(playlist.id.left(64))}});
                continue;
            }
            playlists.push_back(std::move(playlist));
        }
        seen = ids.size();
        total = list.totalRecordCount;
        fetchAhead();
        if (!waited) {
            waited = true;
            co_await *before;
        }
        while (!inFlight.empty()) {
            FetchedPlaylist fetched = co_await inFlight.front();
            inFlight.pop_front();
            throwIfCancelled();
            // A playlist stored as the server lists it is only stamped, all of them in one write at the end.
            if (const auto kept = m_store.syncWrites().unchangedPlaylist(fetched.playlist, fetched.entries))
                unchanged.push_back(kept->pk);
            else
                m_store.syncWrites().replacePlaylist(fetched.playlist, fetched.entries, now());
            fetchAhead();
        }
        m_store.syncWrites().stampPlaylists(unchanged, now());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The fetches still running use this engine: let them end before the failure leaves the step.
        for (auto& task : inFlight) {
            try {
                co_await task;
            } catch (...) {
            }
        }
        // The playlists found unchanged were synced as much as those written.
        try {
            m_store.syncWrites().stampPlaylists(unchanged, now());
        } catch (...) {
        }
        if (!waited) {
            // The step before failed first, if it failed: its failure is the one to report.
            try {
                co_await *before;
            } catch (...) {
                failure = std::current_exception();
            }
        }
        std::rethrow_exception(failure);
    }
    if (m_inFullSync)
        noteListing(model::Entity::Playlist, QStringLiteral("playlists"), seen, total);
}

QCoro::Task<> SyncEngine::syncPlaylist(QString playlistId)
{
    FetchedPlaylist fetched = co_await fetchPlaylist(std::move(playlistId));
    // The playlist and all its entries are written together, so a failure leaves the stored playlist as it was.
    m_store.syncWrites().replacePlaylist(fetched.playlist, fetched.entries, now());
}

QCoro::Task<SyncEngine::FetchedPlaylist> SyncEngine::fetchPlaylist(QString playlistId)
{
    throwIfCancelled();
    co_return co_await fetchEntries(co_await m_client->playlist(playlistId));
}

QCoro::Task<SyncEngine::FetchedPlaylist> SyncEngine::fetchEntries(client::Playlist playlist)
{
    throwIfCancelled();
    auto pages = m_client->playlistItemsPaginator(kSyncPageSize, playlist.id).makeAsyncIterator();
    FetchedPlaylist fetched{toUpsert(playlist), {}};
    for (;;) {
        auto page = co_await pages.next();
        if (!page)
            break;
        throwIfCancelled();
        for (const auto& entry : *page) {
            if (!isSyncableId(entry.trackId)) {
                SLOG(m_log, warn, "skipping playlist entry with a track id that is no server id",
                     {{"playlist", str(playlist.id)}, {"id", str(entry.trackId.left(64))}});
                continue;
            }
            fetched.entries.push_back(model::PlaylistEntryUpsert{entry.playlistItemId, entry.trackId});
        }
    }
    co_return fetched;
}

// ---- Collections

QCoro::Task<> SyncEngine::syncCollections()
{
    auto list = co_await m_client->boxsets();
    QSet<QString> seen;
    std::vector<std::pair<model::CollectionUpsert, QStringList>> collections;
    for (const auto& collection : list.items) {
        throwIfCancelled();
        seen.insert(collection.id);
        if (!isSyncableId(collection.id)) {
            SLOG(m_log, warn, "skipping collection with an id that is no server id", {{"id", str(collection.id.left(64))}});
            continue;
        }
        auto albums = co_await m_client->albums(collection.id);
        QStringList albumIds;
        for (const auto& album : albums.items)
            albumIds << album.id;
        collections.emplace_back(toUpsert(collection), albumIds);
    }
    throwIfCancelled();
    m_store.syncWrites().replaceCollections(collections, now());
    if (m_inFullSync)
        noteListing(model::Entity::Collection, QStringLiteral("collections"), seen.size(), list.totalRecordCount);
}

QCoro::Task<> SyncEngine::syncCollection(QString collectionId)
{
    m_log->debug("syncCollection(collectionId: {}", str(collectionId));
    throwIfCancelled();
    auto collection = co_await m_client->boxset(collectionId);
    auto albums = co_await m_client->albums(collectionId);
    m_log->debug("boxset id={} albums.count={}", str(collectionId), albums.items.size());
    QStringList albumIds;
    for (const auto& album : albums.items)
        albumIds << album.id;
    throwIfCancelled();
    m_store.syncWrites().replaceCollection(toUpsert(collection), albumIds, now());
}

// ---- Downloads

QCoro::Task<> SyncEngine::syncDownloads()
{
    throwIfCancelled();
    const QDir folder{m_downloads.downloadsDirectory};
    if (m_downloads.downloadsDirectory.isEmpty() || !folder.exists())
        co_return;
    // Only what the player could play from disk counts: regular, visible, non-empty files with a known
    // extension, in name order so the choice between two files of one track does not depend on the file
    // system.
    const auto entries = folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    std::vector<model::FoundDownload> found;
    QSet<QString> taken;
    const QString base = QDir{m_downloads.dataDirectory}.absolutePath();
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || entry.fileName().startsWith(u'.') || entry.size() <= 0)
            continue;
        const QString format = entry.suffix();
        const QString trackId = entry.completeBaseName();
        if (!player::formatFromRaw(format) || !isSyncableId(trackId) || taken.contains(trackId))
            continue;
        const QString path = entry.absoluteFilePath();
        if (!path.startsWith(base + u'/'))
            continue;
        taken.insert(trackId);
        found.push_back(model::FoundDownload{trackId, format, path.mid(base.size()), entry.size()});
    }
    try {
        const qint64 added = m_store.downloadRecords().addFoundDownloads(found, now());
        if (added > 0)
            SLOG(m_log, info, "syncDownloads() gave found files their records", {{"count", std::to_string(added)}});
    } catch (const std::exception& e) {
        SLOG(m_log, error, "syncDownloads failed, error=" + std::string{e.what()}, {{"function", "syncDownloads()"}});
    }
    co_return;
}

// ---- Remote events

QCoro::Task<> SyncEngine::syncRemoteEvents()
{
    throwIfCancelled();
    const auto pending = m_store.localEdits().pendingRemoteEvents();
    for (const auto& event : pending) {
        throwIfCancelled();
        using Kind = model::RemoteEvent::Kind;
        const auto validTarget = [](const model::OptText& id) { return id && isSyncableId(*id); };
        const bool sendable = [&] {
            switch (event.kind) {
            case Kind::TrackPlayed:
            case Kind::MarkTrackFavorite:
            case Kind::UnmarkTrackFavorite: return validTarget(event.trackId);
            case Kind::MarkAlbumFavorite:
            case Kind::UnmarkAlbumFavorite: return validTarget(event.albumId);
            case Kind::MovePlaylistItem:
                return event.playlistItemId.has_value() && !event.playlistItemId->isEmpty() && validTarget(event.playlistId);
            }
            return false;
        }();
        if (!sendable) {
            // Its target is gone: it can never be sent, and it must not hold up the rows after it.
            m_log->error("Unknown remote event {} kind={}", event.rowId, int(event.kind));
            m_store.localEdits().deleteRemoteEvent(event.rowId);
            continue;
        }
        try {
            switch (event.kind) {
            case Kind::TrackPlayed: {
                // A play that live playback already announced raised the server's count when it started;
                // sending its date again would count it twice. Only mark it played.
                std::optional<QDateTime> datePlayed;
                if (!event.alreadyReported)
                    datePlayed = event.timestamp;
                co_await m_client->markPlayed(*event.trackId, datePlayed);
            } break;
            case Kind::MarkTrackFavorite: co_await m_client->markFavorite(*event.trackId); break;
            case Kind::UnmarkTrackFavorite: co_await m_client->unmarkFavorite(*event.trackId); break;
            case Kind::MarkAlbumFavorite: co_await m_client->markFavorite(*event.albumId); break;
            case Kind::UnmarkAlbumFavorite: co_await m_client->unmarkFavorite(*event.albumId); break;
            case Kind::MovePlaylistItem:
                co_await m_client->movePlaylistItem(*event.playlistId, *event.playlistItemId, event.position);
                break;
            }
        } catch (const std::exception& e) {
            throwIfCancelled();
            m_log->error("Failed to sync remote event {}", e.what());
            continue;
        }
        try {
            m_store.localEdits().markRemoteEventSynced(event.rowId, now());
        } catch (const std::exception& e) {
            m_log->error("Failed to sync remote event {}", e.what());
        }
    }
}

} // namespace sorvel::session
