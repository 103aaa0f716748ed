/*
 * Gathers what a list's header needs from the store: up to kCovers distinct covers for a mosaic,
 * and the track count with total playing time. Playlist covers and both totals run their own SQL
 * on the store's database, while album covers go through the caller's fetch request with a
 * narrower filter. The two totals queries share one reader, totals(), which relies on their common
 * column order and single parameter.
 */
#include "Sorvel/model/MosaicQueries.h"

#include "Sorvel/model/Store.h"
#include "Sorvel/model/StoreReads.h"
#include "Sorvel/model/StoreSql.h"

#include <SQLiteCpp/Statement.h>

namespace sorvel::model {

// Grouping by cover id leaves one row per cover, placed by its first appearance: entries from
// albums A, B, A give A, B. The limit applies after grouping, so repeated albums use up no places.
// The hash is taken from the same row as the tag, even when it is null, so a track's hash is never
// paired with its album's tag.
std::vector<MosaicCover> MosaicCoversQuery::ofPlaylist(Store& store, qint64 playlistRowId)
{
    // A track shows its album's cover; one whose album has none shows its own, if any.
    SQLite::Statement s{store.database(),
                        "SELECT cover_id, max(cover_tag), max(cover_hash) FROM ("
                        "  SELECT CASE WHEN album.primary_image_tag IS NOT NULL THEN album.id ELSE track.id END AS cover_id,"
                        "    COALESCE(album.primary_image_tag, track.primary_image_tag) AS cover_tag,"
                        "    CASE WHEN album.primary_image_tag IS NOT NULL THEN album.primary_image_blurhash"
                        "      ELSE track.primary_image_blurhash END AS cover_hash,"
                        "    item.position AS position, item.pk AS entry"
                        "  FROM playlist_items AS item JOIN tracks AS track ON track.pk = item.track_id"
                        "  LEFT JOIN albums AS album ON album.pk = track.album_id"
                        "  WHERE item.playlist_id = ?) "
                        "WHERE cover_id IS NOT NULL AND cover_tag IS NOT NULL "
                        "GROUP BY cover_id ORDER BY min(position), min(entry) LIMIT ?"};
    // The cast picks the int64_t overload; qint64 is a different type on 64-bit Linux and would
    // make the call ambiguous.
    s.bind(1, static_cast<int64_t>(playlistRowId));
    s.bind(2, static_cast<int>(kCovers));
    std::vector<MosaicCover> covers;
    while (s.executeStep())
        covers.push_back({QString::fromStdString(s.getColumn(0).getString()), sql::text(s.getColumn(1)).value_or(QString{}),
                          sql::text(s.getColumn(2)).value_or(QString{})});
    return covers;
}

std::vector<MosaicCover> MosaicCoversQuery::ofAlbums(Store& store, const FetchRequest& albums)
{
    FetchRequest request = albums;
    // Filtering in the query keeps albums without a cover from using up the limit. The condition
    // needs the fetch to name its table "album".
    request.predicate = allOf({albums.predicate, Predicate{QStringLiteral("album.primary_image_tag IS NOT NULL"), {}}});
    // Replaces the caller's own window, so covers come from the start of the list in the request's
    // sort order.
    request.limit = kCovers;
    request.offset = 0;
    std::vector<MosaicCover> covers;
    for (const Album& album : store.reads().fetch<Album>(request))
        if (album.id)
            covers.push_back({*album.id, album.primaryImageTag.value_or(QString{}), album.primaryImageBlurhash.value_or(QString{})});
    return covers;
}

namespace {

// Expects the row id as the only parameter, the count in column 0 and the seconds in column 1.
ListTotals totals(SQLite::Statement& s, qint64 rowId)
{
    s.bind(1, static_cast<int64_t>(rowId));
    ListTotals totals;
    if (s.executeStep()) {
        totals.tracks = sql::integer(s.getColumn(0));
        // The fraction is dropped once, after summing: three tracks of 100.5 seconds give 301. SQL
        // total() yields 0.0 when there are no rows, where sum() would yield null.
        totals.seconds = static_cast<qint64>(s.getColumn(1).getDouble());
    }
    return totals;
}

} // namespace

ListTotals ListTotalsQuery::ofPlaylist(Store& store, qint64 playlistRowId)
{
    // Each playlist entry joins to its track, so a track listed twice counts twice.
    SQLite::Statement s{store.database(), "SELECT count(track.pk), total(track.duration_in_seconds) FROM playlist_items AS item "
                                          "JOIN tracks AS track ON track.pk = item.track_id WHERE item.playlist_id = ?"};
    return totals(s, playlistRowId);
}

ListTotals ListTotalsQuery::ofCollection(Store& store, qint64 collectionRowId)
{
    // IN tests membership, so a track counts once even if its album is listed in the collection
    // more than once.
    SQLite::Statement s{store.database(), "SELECT count(track.pk), total(track.duration_in_seconds) FROM tracks AS track "
                                          "WHERE track.album_id IN (SELECT album_id FROM collection_albums WHERE collection_id = ?)"};
    return totals(s, collectionRowId);
}

} // namespace sorvel::model
