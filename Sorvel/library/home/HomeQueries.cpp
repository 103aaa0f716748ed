/*
 * Puts together the requests behind the Home and Downloads screens as SQL conditions, sort orders
 * and limits; nothing is read until a caller runs one. Requests for albums, artists, tracks and
 * finished downloads pass through one helper that adds the library scope, while those for
 * playlists, play history and raw download records take no scope. The fragments name their tables
 * by fixed aliases such as `album` or `history`, which have to match the ones the request's entity
 * is read under.
 */
#include "Sorvel/library/home/HomeQueries.h"

#include "Sorvel/model/SorvelQuery.h"

namespace sorvel::library::home {

using model::Entity;
using model::FetchRequest;
using model::Predicate;

namespace {

// `alias` names the table the scope is tested on, which need not be the entity's own: finished
// downloads are scoped through `track`.
FetchRequest scoped(Entity entity, const QString& alias, const QStringList& libraryIds, Predicate predicate,
                    const QString& sortBy, std::optional<qint64> limit = std::nullopt)
{
    FetchRequest request = FetchRequest::of(entity);
    request.predicate = model::allOf({model::SorvelQuery::scope(alias, libraryIds), std::move(predicate)});
    request.sortBy = sortBy;
    request.limit = limit;
    return request;
}

// The key of a history row's source, NULL when the row gives no card. The unit separator cannot occur
// in an id or a genre name, so keys never run into one another in the walk's list of keys seen.
QString sourceKey(const QString& h)
{
    // The prefix keeps an album and an artist with the same id apart. In SQL, joining text to NULL
    // gives NULL, so a nameless genre needs COALESCE to get the key 'genre:' and still count as a
    // source. A kind outside 1 to 6, or a source row that is gone, falls through to NULL.
    return QStringLiteral(
               "CASE %1.kind "
               "WHEN 1 THEN (SELECT 'album:' || s.id FROM albums AS s WHERE s.pk = %1.album_id AND s.id IS NOT NULL) "
               "WHEN 2 THEN (SELECT 'artist:' || s.id FROM artists AS s WHERE s.pk = %1.artist_id AND s.id IS NOT NULL) "
               "WHEN 3 THEN (SELECT 'genre:' || COALESCE(s.name, '') FROM genres AS s WHERE s.pk = %1.genre_id) "
               "WHEN 4 THEN (SELECT 'playlist:' || s.id FROM playlists AS s WHERE s.pk = %1.playlist_id AND s.id IS NOT NULL) "
               "WHEN 5 THEN 'favorites' WHEN 6 THEN 'downloads' END")
        .arg(h);
}

} // namespace

FetchRequest recentlyAddedAlbums(const QStringList& libraryIds)
{
    // The primary key settles equal dates, so the cut at the limit falls on the same albums each
    // time.
    return scoped(Entity::Album, QStringLiteral("album"), libraryIds, {},
                  QStringLiteral("album.date_added DESC, album.pk"), kStripLimit);
}

FetchRequest favoriteAlbums(const QStringList& libraryIds)
{
    return scoped(Entity::Album, QStringLiteral("album"), libraryIds, {QStringLiteral("album.is_favorite = 1"), {}},
                  QStringLiteral("album.date_added DESC, album.pk"), kStripLimit);
}

FetchRequest recentPlaylists()
{
    FetchRequest request = FetchRequest::of(Entity::Playlist);
    // EXISTS leaves out empty playlists without repeating a playlist for each of its items, as a
    // join would.
    request.predicate = {QStringLiteral("EXISTS (SELECT 1 FROM playlist_items AS i WHERE i.playlist_id = playlist.pk)"), {}};
    request.sortBy = QStringLiteral("playlist.date_added DESC, playlist.pk");
    request.limit = kStripLimit;
    return request;
}

FetchRequest favoriteTracks(const QStringList& libraryIds)
{
    return scoped(Entity::Track, QStringLiteral("track"), libraryIds, {QStringLiteral("track.is_favorite = 1"), {}}, {});
}

FetchRequest finishedDownloads(const QStringList& libraryIds)
{
    // A download record can outlive its track; the test on `track.pk` drops such records.
    return scoped(Entity::TrackDownload, QStringLiteral("track"), libraryIds,
                  {QStringLiteral("download.status = 1 AND track.pk IS NOT NULL"), {}}, {});
}

FetchRequest albumPool(const QStringList& libraryIds)
{
    // Sorting by the unique key gives each offset one definite row, which RandomAlbum relies on
    // when it counts this request and then reads a single position.
    return scoped(Entity::Album, QStringLiteral("album"), libraryIds, {}, QStringLiteral("album.pk"));
}

FetchRequest continueListening(int sources)
{
    // walk(pk, ts, k, seen, taken): one history row per step, newest first, each found through the
    // time index from the one before; `seen` and `taken` are the keys and their number before the
    // row. The walk ends after the row that brings the tenth key, or at the oldest row.
    const QString fresh = QStringLiteral("(w.k IS NOT NULL AND instr(w.seen, char(31) || w.k || char(31)) = 0)");
    // `seen` starts as one separator and gains key plus separator, so the search matches whole
    // keys: 'album:1' is not found inside 'album:12'. With two sources and the plays A, A, B, C,
    // the first A is fresh, the second is not, B brings the number to 2 and the walk stops before
    // C; the outer SELECT keeps the first A and B. Comparing (timestamp, pk) as a pair steps
    // through plays of equal time without skipping or repeating one. The first row sits in a
    // nested SELECT because SQLite takes no ORDER BY or LIMIT directly before UNION ALL.
    const QString sql =
        QStringLiteral(
            "history.pk IN (WITH RECURSIVE walk(pk, ts, k, seen, taken) AS ("
            "SELECT * FROM (SELECT h.pk, h.timestamp, %1, char(31), 0 FROM playback_history AS h "
            "WHERE h.timestamp IS NOT NULL ORDER BY h.timestamp DESC, h.pk DESC LIMIT 1) "
            "UNION ALL "
            "SELECT n.pk, n.timestamp, %2, CASE WHEN %3 THEN w.seen || w.k || char(31) ELSE w.seen END, w.taken + %3 "
            "FROM walk AS w JOIN playback_history AS n ON n.pk = (SELECT x.pk FROM playback_history AS x "
            "WHERE x.timestamp IS NOT NULL AND (x.timestamp, x.pk) < (w.ts, w.pk) "
            "ORDER BY x.timestamp DESC, x.pk DESC LIMIT 1) "
            "WHERE w.taken + %3 < ?) "
            "SELECT w.pk FROM walk AS w WHERE %3)")
            .arg(sourceKey(QStringLiteral("h")), sourceKey(QStringLiteral("n")), fresh);
    FetchRequest request = FetchRequest::of(Entity::PlaybackHistory);
    // Bound to the single `?`, which is tested only when stepping to a further row, so `sources`
    // should be at least 1.
    request.predicate = {sql, {qint64(sources)}};
    // IN passes on no order, so the walk's order is stated again here.
    request.sortBy = QStringLiteral("history.timestamp DESC, history.pk DESC");
    return request;
}

FetchRequest markedPlaylists()
{
    FetchRequest request = FetchRequest::of(Entity::Playlist);
    request.predicate = {QStringLiteral("playlist.marked_for_download_at IS NOT NULL"), {}};
    // Oldest mark first, the reverse of the marked artists and albums.
    request.sortBy = QStringLiteral("playlist.marked_for_download_at, playlist.pk");
    return request;
}

FetchRequest markedArtists(const QStringList& libraryIds)
{
    return scoped(Entity::Artist, QStringLiteral("artist"), libraryIds,
                  {QStringLiteral("artist.marked_for_download_at IS NOT NULL"), {}},
                  QStringLiteral("artist.marked_for_download_at DESC, artist.pk"));
}

FetchRequest markedAlbums(const QStringList& libraryIds)
{
    return scoped(Entity::Album, QStringLiteral("album"), libraryIds,
                  {QStringLiteral("album.marked_for_download_at IS NOT NULL"), {}},
                  QStringLiteral("album.marked_for_download_at DESC, album.pk"));
}

FetchRequest markedTracks(const QStringList& libraryIds)
{
    return scoped(Entity::Track, QStringLiteral("track"), libraryIds,
                  {QStringLiteral("track.marked_for_download_at IS NOT NULL"), {}},
                  QStringLiteral("track.date_added DESC, track.pk"));
}

FetchRequest downloadRecords() { return FetchRequest::of(Entity::TrackDownload); }

} // namespace sorvel::library::home
