// The app's own writes (LocalEdits): user changes with their queued remote events, plays, presets
// and alternate servers.

#include "Sorvel/model/Store.h"

#include "Sorvel/model/StoreSql.h"
#include "server-client/Addresses.h"

namespace sorvel::model {

using namespace sql;
using namespace tables;

// An unknown id updates nothing and is not reported, unlike in setIgnored() and
// setAllowGroupingByMovement(), which return whether a row matched.
void LocalEdits::setLibraryEnabled(const QString& libraryId, bool enabled)
{
    write({kLibraries}, [&] {
        auto& s = statement("UPDATE libraries SET enabled = ? WHERE id = ?");
        bindValue(s, 1, enabled);
        bindValue(s, 2, libraryId);
        s.exec();
    });
}

// The new value and its remote event go in one transaction, so the store cannot hold a change that
// is not queued for the server. False, with no event, when the item is not stored.
bool LocalEdits::setFavorite(Entity entity, const QString& id, bool favorite, const QDateTime& timestamp)
{
    // Checked before the write begins: below, whatever is not a track is treated as an album.
    if (entity != Entity::Track && entity != Entity::Album)
        throw StoreError("only tracks and albums are favourites");
    const bool isTrack = entity == Entity::Track;
    return write({isTrack ? kTracks : kAlbums, kRemoteEvents}, [&] {
        // Store keeps its prepared statements in a map keyed by pointer, hence whole literals
        // chosen by a condition rather than text put together at run time.
        auto& find = statement(isTrack ? "SELECT pk FROM tracks WHERE id = ?" : "SELECT pk FROM albums WHERE id = ?");
        const auto pk = lookup(find, id);
        if (!pk)
            return false;
        // The next sync writes the row again, whatever the server sends.
        auto& update = statement(isTrack ? "UPDATE tracks SET is_favorite = ?, sync_hash = NULL WHERE pk = ?"
                                         : "UPDATE albums SET is_favorite = ?, sync_hash = NULL WHERE pk = ?");
        bindValue(update, 1, favorite);
        bindValue(update, 2, *pk);
        update.exec();
        const RemoteEvent::Kind kind =
            isTrack ? (favorite ? RemoteEvent::Kind::MarkTrackFavorite : RemoteEvent::Kind::UnmarkTrackFavorite)
                    : (favorite ? RemoteEvent::Kind::MarkAlbumFavorite : RemoteEvent::Kind::UnmarkAlbumFavorite);
        auto& event = statement(isTrack ? "INSERT INTO remote_events (kind, timestamp, track_id) VALUES (?, ?, ?)"
                                        : "INSERT INTO remote_events (kind, timestamp, album_id) VALUES (?, ?, ?)");
        bindValue(event, 1, static_cast<qint64>(kind));
        bindValue(event, 2, timestamp);
        bindValue(event, 3, *pk);
        event.exec();
        return true;
    });
}

// Queues no remote event. exec() counts the matched rows, also when the value was the same
// already, so false means an unknown track.
bool LocalEdits::setIgnored(const QString& trackId, bool ignored)
{
    return write({kTracks}, [&] {
        auto& s = statement("UPDATE tracks SET is_ignored = ? WHERE id = ?");
        bindValue(s, 1, ignored);
        bindValue(s, 2, trackId);
        return s.exec() > 0;
    });
}

bool LocalEdits::setAllowGroupingByMovement(const QString& albumId, bool allow)
{
    return write({kAlbums}, [&] {
        auto& s = statement("UPDATE albums SET allow_grouping_by_movement = ? WHERE id = ?");
        bindValue(s, 1, allow);
        bindValue(s, 2, albumId);
        return s.exec() > 0;
    });
}

namespace {

/// The update of an entity's download mark, and the table it changes.
std::pair<const char*, QString> markStatement(Entity entity)
{
    // The texts filter on the server id, not the row id: where several artist rows share an id,
    // all of them are marked.
    switch (entity) {
    case Entity::Artist: return {"UPDATE artists SET marked_for_download_at = ? WHERE id = ?", kArtists};
    case Entity::Album: return {"UPDATE albums SET marked_for_download_at = ? WHERE id = ?", kAlbums};
    case Entity::Track: return {"UPDATE tracks SET marked_for_download_at = ? WHERE id = ?", kTracks};
    case Entity::Playlist: return {"UPDATE playlists SET marked_for_download_at = ? WHERE id = ?", kPlaylists};
    default: break;
    }
    throw StoreError("only artists, albums, playlists and tracks are marked for download");
}

} // namespace

bool LocalEdits::setMarkedForDownload(Entity entity, const QString& id, const OptDate& at)
{
    return setMarksForDownload({{entity, id, at}});
}

// Collects the tables first, because write() takes them before its body runs. That pass also meets
// an entity that cannot be marked and throws before a row changes, so a bad entry in the middle
// leaves no half-applied list.
bool LocalEdits::setMarksForDownload(const std::vector<DownloadMark>& marks)
{
    QSet<QString> tables;
    for (const auto& mark : marks)
        tables.insert(markStatement(mark.entity).second);
    return write(tables, [&] {
        bool changed = false;
        for (const auto& mark : marks) {
            auto& s = statement(markStatement(mark.entity).first);
            bindValue(s, 1, mark.at);
            bindValue(s, 2, mark.id);
            // exec() must stand left of the ||: with changed first, the marks after the first hit
            // would be skipped.
            changed = s.exec() > 0 || changed;
        }
        return changed;
    });
}

// Raises the play count, adds a history row and queues the event for the server in one
// transaction. An unknown track records nothing; an unknown source does not stop the play, its
// link just stays empty.
bool LocalEdits::recordPlay(const QString& trackId, PlaybackHistory::Kind source, const OptText& sourceId, const QDateTime& timestamp,
                            bool alreadyReported)
{
    return write({kTracks, kHistory, kRemoteEvents}, [&] {
        const auto track = lookup(statement("SELECT pk FROM tracks WHERE id = ?"), trackId);
        if (!track)
            return false;
        auto& raise = statement("UPDATE tracks SET play_count = play_count + 1, sync_hash = NULL WHERE pk = ?");
        bindValue(raise, 1, *track);
        raise.exec();

        // Both stay empty without a source id or for a kind not listed below, and sourcePk also
        // when the lookup finds no row. The history row then gets four NULL links, and its kind
        // alone tells the source.
        std::optional<qint64> sourcePk;
        const char* column = nullptr;
        if (sourceId) {
            switch (source) {
            case PlaybackHistory::Kind::Album:
                sourcePk = lookup(statement("SELECT pk FROM albums WHERE id = ?"), *sourceId);
                column = "album";
                break;
            case PlaybackHistory::Kind::Artist:
                // Several rows can share an artist id; ordering by pk settles on the lowest.
                sourcePk = lookup(statement("SELECT pk FROM artists WHERE id = ? ORDER BY pk"), *sourceId);
                column = "artist";
                break;
            case PlaybackHistory::Kind::Genre:
                // For a genre the source id is its name, so " Jazz " is looked up under the key
                // "jazz".
                sourcePk = lookup(statement("SELECT pk FROM genres WHERE key = ?"), genreKey(*sourceId));
                column = "genre";
                break;
            case PlaybackHistory::Kind::Playlist:
                sourcePk = lookup(statement("SELECT pk FROM playlists WHERE id = ?"), *sourceId);
                column = "playlist";
                break;
            default: break;
            }
        }
        auto& history = statement("INSERT INTO playback_history (kind, timestamp, track_id, album_id, artist_id, "
                                  "genre_id, playlist_id) VALUES (?, ?, ?, ?, ?, ?, ?)");
        bindValue(history, 1, static_cast<qint64>(source));
        bindValue(history, 2, timestamp);
        bindValue(history, 3, *track);
        // Same order as the link columns in the INSERT, whose parameters 4 to 7 they fill. For a
        // genre with pk 9 the match is at i = 2: parameter 6 gets 9, and 4, 5 and 7 get NULL.
        // Binding NULL outright keeps a value from an earlier run of the prepared statement from
        // staying behind.
        const char* columns[] = {"album", "artist", "genre", "playlist"};
        for (int i = 0; i < 4; ++i) {
            if (sourcePk && column && std::string_view{column} == columns[i])
                bindValue(history, 4 + i, *sourcePk);
            else
                history.bind(4 + i);
        }
        history.exec();

        auto& event = statement("INSERT INTO remote_events (kind, timestamp, track_id, already_reported) VALUES (?, ?, ?, ?)");
        bindValue(event, 1, static_cast<qint64>(RemoteEvent::Kind::TrackPlayed));
        bindValue(event, 2, timestamp);
        bindValue(event, 3, *track);
        bindValue(event, 4, alreadyReported);
        event.exec();
        return true;
    });
}

// Queues the move alone: the positions in playlist_items are not touched here. False when the
// playlist has no such entry.
bool LocalEdits::addMovePlaylistItemEvent(const QString& playlistId, const QString& entryId, qint64 position,
                                          const QDateTime& timestamp)
{
    return write({kRemoteEvents}, [&] {
        // The entry id is looked up within its playlist; should it occur twice there, the entry
        // with the lower position is taken.
        auto& find = statement("SELECT item.pk FROM playlist_items AS item JOIN playlists AS p ON p.pk = item.playlist_id "
                               "WHERE p.id = ? AND item.id = ? ORDER BY item.position");
        bindValue(find, 1, playlistId);
        bindValue(find, 2, entryId);
        if (!find.executeStep())
            return false;
        const qint64 item = find.getColumn(0).getInt64();
        auto& event = statement("INSERT INTO remote_events (kind, timestamp, playlist_item_id, position) VALUES (?, ?, ?, ?)");
        bindValue(event, 1, static_cast<qint64>(RemoteEvent::Kind::MovePlaylistItem));
        bindValue(event, 2, timestamp);
        bindValue(event, 3, item);
        bindValue(event, 4, position);
        event.exec();
        return true;
    });
}

// Oldest first, with the row id breaking ties: a favourite set and unset at the same timestamp
// comes back in the order it was written.
std::vector<RemoteEvent> LocalEdits::pendingRemoteEvents()
{
    return m_store.reads().fetch<RemoteEvent>(where(Entity::RemoteEvent, "event.synced IS NULL", {}, "event.timestamp, event.pk"));
}

// The row stays in the table; its synced date is what takes it out of pendingRemoteEvents().
void LocalEdits::markRemoteEventSynced(qint64 eventRowId, const QDateTime& synced)
{
    write({kRemoteEvents}, [&] {
        auto& s = statement("UPDATE remote_events SET synced = ? WHERE pk = ?");
        bindValue(s, 1, synced);
        bindValue(s, 2, eventRowId);
        s.exec();
    });
}

bool LocalEdits::deleteRemoteEvent(qint64 eventRowId)
{
    return write({kRemoteEvents}, [&] {
        auto& s = statement("DELETE FROM remote_events WHERE pk = ?");
        bindValue(s, 1, eventRowId);
        return s.exec() > 0;
    });
}

// ---- Presets and alternate servers

void LocalEdits::saveEqualizerPreset(const EqualizerPreset& p)
{
    write({kPresets}, [&] {
        auto& s = statement("INSERT INTO equalizer_presets (id, name, band0, band1, band2, band3, band4, band5) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET name = excluded.name, "
                            "band0 = excluded.band0, band1 = excluded.band1, band2 = excluded.band2, "
                            "band3 = excluded.band3, band4 = excluded.band4, band5 = excluded.band5");
        // Upper case without braces is the stored spelling, and deleteEqualizerPreset() must build
        // the same one: SQLite compares text by case unless told otherwise, so a lower-case id
        // would match no row.
        bindValue(s, 1, p.id.toString(QUuid::WithoutBraces).toUpper());
        bindValue(s, 2, p.name);
        const float bands[] = {p.band0, p.band1, p.band2, p.band3, p.band4, p.band5};
        // The bands follow id and name as parameters 3 to 8: band0 is 3, band5 is 8.
        for (int i = 0; i < 6; ++i)
            s.bind(3 + i, static_cast<double>(bands[i]));
        s.exec();
    });
}

void LocalEdits::deleteEqualizerPreset(const QUuid& id)
{
    write({kPresets}, [&] {
        auto& s = statement("DELETE FROM equalizer_presets WHERE id = ?");
        bindValue(s, 1, id.toString(QUuid::WithoutBraces).toUpper());
        s.exec();
    });
}

void LocalEdits::addAlternateServer(const QUrl& url)
{
    // Called before the write begins, so an exception from it leaves no row behind.
    client::refuseUserInfo(url);
    write({kServers}, [&] {
        auto& s = statement("INSERT INTO alternate_servers (url) VALUES (?)");
        bindValue(s, 1, url.toString(QUrl::FullyEncoded));
        s.exec();
    });
}

void LocalEdits::removeAlternateServer(qint64 rowId)
{
    write({kServers}, [&] {
        auto& s = statement("DELETE FROM alternate_servers WHERE pk = ?");
        bindValue(s, 1, rowId);
        s.exec();
    });
}

} // namespace sorvel::model
