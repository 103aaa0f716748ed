/*
 * Describes the lists and lookups of the screens as FetchRequest values: an entity, a condition
 * with bound values, an ORDER BY text and sometimes a limit. A request takes one of three routes:
 * FetchRequest::where() for rows of any library, SorvelQuery::libraryScopedFetchRequest() for the
 * enabled libraries, or scoped() in the home part, where the caller passes the library ids. The
 * SQL texts name the entity's row by a fixed alias such as album, item, member or history, so text
 * and entity must be changed together. Values are bound by position, so each argument list follows
 * the order of the question marks in its text. In the conditions, pk is the store's own row id and
 * id is the server's.
 */
#include "Sorvel/model/LibraryRequests.h"

#include "Sorvel/model/Store.h"

namespace sorvel::model::requests {

// The column goes through sorvel_fold and the argument through foldedForMatch(), so both sides are
// compared in the same folded form. Several rows can match, for example "Jazz" and "jazz"; the pk
// settles ties between equal names.
FetchRequest genreRequest(const QString& name)
{
    return FetchRequest::where(Entity::Genre, Predicate{QStringLiteral("sorvel_fold(genre.name) = ?"), {foldedForMatch(name)}},
                               QStringLiteral("genre.name, genre.pk"));
}

// EXISTS rather than a join keeps an album single when two of its genre rows fold to the same
// name.
FetchRequest genreAlbumsRequest(const SorvelQuery& query, const QString& name)
{
    return query.libraryScopedFetchRequest(
        Entity::Album,
        Predicate{QStringLiteral("EXISTS (SELECT 1 FROM album_genres AS ag JOIN genres AS g ON g.pk = ag.genre_id "
                                 "WHERE ag.album_id = album.pk AND sorvel_fold(g.name) = ?)"),
                  {foldedForMatch(name)}},
        // BINARY over the composed form: code point order, whatever form the server sent.
        QStringLiteral("sorvel_nfc(COALESCE(album.sort_name, '')), album.pk"));
}

// Uses the condition of genreAlbumsRequest() with track.album_id in place of album.pk, so both
// must change together or the header would count tracks of other albums than those listed. A track
// without an album has a NULL album_id and never matches.
FetchRequest genreTracksRequest(const SorvelQuery& query, const QString& name)
{
    return query.libraryScopedFetchRequest(
        Entity::Track, Predicate{QStringLiteral("EXISTS (SELECT 1 FROM album_genres AS ag JOIN genres AS g ON g.pk = ag.genre_id "
                                                "WHERE ag.album_id = track.album_id AND sorvel_fold(g.name) = ?)"),
                                 {foldedForMatch(name)}});
}

// Ties on the date go by ascending pk here, while albumsOrderBy() breaks them by descending pk, so
// albums added at the same moment can stand differently in the two lists.
FetchRequest recentAlbumsRequest(const SorvelQuery& query)
{
    FetchRequest request = query.libraryScopedFetchRequest(Entity::Album, {}, QStringLiteral("album.date_added DESC, album.pk"));
    // The limit cuts the sorted, scoped list, so it keeps the newest albums of the enabled
    // libraries rather than the newest of the store.
    request.limit = kRecentAlbumsLimit;
    return request;
}

// Each list ends in album.pk, which makes the order total. A list read in slices by offset and
// limit needs that: with open ties, an album could show up in two slices or in none.
QString albumsOrderBy(AlbumsListOrder order)
{
    switch (order) {
    // Ties by the row, in the direction its index walks, so the date index alone gives the order.
    case AlbumsListOrder::DateAdded: return QStringLiteral("album.date_added DESC, album.pk DESC");
    // An album without an artist row has a NULL artist.sort_name, which SQLite sorts ahead of the
    // named ones.
    case AlbumsListOrder::AlbumArtist: return QStringLiteral("artist.sort_name, album.pk");
    case AlbumsListOrder::Name: return QStringLiteral("album.sort_name, album.pk");
    // The premiere date orders albums within one year. Descending order puts albums with a NULL
    // year last.
    case AlbumsListOrder::ReleaseYear: return QStringLiteral("album.release_year DESC, album.premiere_date DESC, album.pk");
    }
    // Reached when the value matches no enumerator, for example one cast from a number. The switch
    // has no default, so compilers that check enum switches can point out a new order that lacks a
    // case.
    return QStringLiteral("album.date_added DESC, album.pk DESC");
}

FetchRequest albumsRequest(const SorvelQuery& query, AlbumsListOrder order)
{
    return query.libraryScopedFetchRequest(Entity::Album, {}, albumsOrderBy(order));
}

// Not scoped, so the album is found even when its library is disabled. Should several rows share
// the id, the lowest pk comes first.
FetchRequest albumRequest(const QString& albumId)
{
    return FetchRequest::where(Entity::Album, Predicate{QStringLiteral("album.id = ?"), {albumId}}, QStringLiteral("album.pk"));
}

// IS NOT also holds for an album whose own id is NULL; with != the comparison would be NULL and
// the album would drop out. The artist's id is bound first, then the album to leave out.
FetchRequest otherAlbumsRequest(const QString& artistId, const QString& albumId)
{
    return FetchRequest::where(Entity::Album, Predicate{QStringLiteral("artist.id = ? AND album.id IS NOT ?"), {artistId, albumId}},
                               QStringLiteral("album.release_year DESC, album.premiere_date DESC, album.pk"));
}

// The form without an argument lists empty collections too.
FetchRequest collectionsRequest() { return collectionsRequest(true); }

FetchRequest artistRequest(const QString& artistId)
{
    return FetchRequest::where(Entity::Artist, Predicate{QStringLiteral("artist.id = ?"), {artistId}}, QStringLiteral("artist.pk"));
}

// Matches the artist's server id rather than one row's pk, so albums linked to any of the artist's
// rows are gathered into one list.
FetchRequest artistAlbumsRequest(const QString& artistId)
{
    return FetchRequest::where(Entity::Album, Predicate{QStringLiteral("artist.id = ?"), {artistId}},
                               QStringLiteral("album.release_year DESC, album.sort_name, album.pk"));
}

// The artist's id is bound twice: once to find the credit, once to rule out the artist's own
// albums. EXISTS lists an album once even when five of its tracks credit the artist.
FetchRequest appearsOnRequest(const SorvelQuery& query, const QString& artistId)
{
    // IS NOT: an album without an artist row (its artist is only a name) still counts as another's.
    return query.libraryScopedFetchRequest(
        Entity::Album,
        Predicate{QStringLiteral("EXISTS (SELECT 1 FROM tracks AS t JOIN track_artists AS ta ON ta.track_id = t.pk "
                                 "JOIN artists AS ar ON ar.pk = ta.artist_id WHERE t.album_id = album.pk AND ar.id = ?) "
                                 "AND artist.id IS NOT ?"),
                  {artistId, artistId}},
        QStringLiteral("album.release_year DESC, album.sort_name, album.pk"));
}

// The parentheses around the OR matter: AND binds tighter, so without them the play count would be
// tested for the album branch alone and unplayed credited tracks would come in. The second branch
// uses IN because one server id can belong to several artist rows.
FetchRequest topTracksRequest(const SorvelQuery& query, const QString& artistId)
{
    // The album's artist is reached through the track's left-joined album, so a track without an album
    // (or on an album without an artist row) still counts when it credits the artist.
    FetchRequest request = query.libraryScopedFetchRequest(
        Entity::Track,
        Predicate{QStringLiteral("(EXISTS (SELECT 1 FROM track_artists AS ta JOIN artists AS ar ON ar.pk = ta.artist_id "
                                 "WHERE ta.track_id = track.pk AND ar.id = ?) "
                                 "OR album.artist_id IN (SELECT pk FROM artists WHERE id = ?)) "
                                 "AND track.play_count > 0"),
                  {artistId, artistId}},
        QStringLiteral("track.play_count DESC, album.release_year DESC, album.premiere_date DESC, track.disc_number, "
                       "track.index_number, track.pk"));
    // Applied after the sort, so these are the tracks with the highest play counts; the sort keys
    // after play_count decide who gets the last places.
    request.limit = kTopSongsLimit;
    return request;
}

// The condition looks at albums.artist_id, so an artist who is merely credited on tracks is left
// out. The section letter leads the order, which keeps the artists of one section next to each
// other.
FetchRequest artistsListRequest(const SorvelQuery& query)
{
    return query.libraryScopedFetchRequest(
        Entity::Artist, Predicate{QStringLiteral("EXISTS (SELECT 1 FROM albums AS a WHERE a.artist_id = artist.pk)"), {}},
        QStringLiteral("artist.section_sort_letter, artist.sort_name, artist.pk"));
}

// EXISTS can stop at a playlist's first entry, so long playlists need no full count.
FetchRequest playlistsRequest(bool showEmpty)
{
    const Predicate notEmpty{QStringLiteral("EXISTS (SELECT 1 FROM playlist_items AS i "
                                            "WHERE i.playlist_id = playlist.pk)"),
                             {}};
    // The empty Predicate adds no condition, which is what lets empty playlists through.
    return FetchRequest::where(Entity::Playlist, showEmpty ? Predicate{} : notEmpty,
                               QStringLiteral("playlist.sort_name, playlist.pk"));
}

// Both sides are trimmed before they are folded, so " Road Trip" and "road trip" count as the same
// name.
FetchRequest playlistsNamed(const QString& name)
{
    return FetchRequest::where(Entity::Playlist,
                               Predicate{QStringLiteral("sorvel_fold(trim(playlist.name)) = ?"), {foldedForMatch(name.trimmed())}});
}

// Takes the playlist's pk, unlike playlistItemsRequest(), which takes the server id. It asks for
// no order, since a count does not need one.
FetchRequest playlistEntriesCountRequest(qint64 playlistRowId)
{
    return FetchRequest::where(Entity::PlaylistItem, Predicate{QStringLiteral("item.playlist_id = ?"), {playlistRowId}});
}

FetchRequest playlistRequest(const QString& playlistId)
{
    return FetchRequest::where(Entity::Playlist, Predicate{QStringLiteral("playlist.id = ?"), {playlistId}});
}

// The condition is on the playlist alias: an entry is reached through the playlist row it belongs
// to. Entries that share a position fall back to item.pk, so their order stays fixed.
FetchRequest playlistItemsRequest(const QString& playlistId)
{
    return FetchRequest::where(Entity::PlaylistItem, Predicate{QStringLiteral("playlist.id = ?"), {playlistId}},
                               QStringLiteral("item.position, item.pk"));
}

// Emptiness is judged by the link rows in collection_albums, as playlistsRequest() judges it by
// playlist_items.
FetchRequest collectionsRequest(bool showEmpty)
{
    const Predicate notEmpty{QStringLiteral("EXISTS (SELECT 1 FROM collection_albums AS m "
                                            "WHERE m.collection_id = collection.pk)"),
                             {}};
    return FetchRequest::where(Entity::Collection, showEmpty ? Predicate{} : notEmpty,
                               QStringLiteral("collection.sort_name, collection.pk"));
}

// Trims and folds as playlistsNamed() does; a change to the comparison belongs in both.
FetchRequest collectionsNamed(const QString& name)
{
    return FetchRequest::where(Entity::Collection,
                               Predicate{QStringLiteral("sorvel_fold(trim(collection.name)) = ?"), {foldedForMatch(name.trimmed())}});
}

// Counts link rows, whose alias is member, and takes the collection's pk rather than its server
// id.
FetchRequest collectionLinksRequest(qint64 collectionRowId)
{
    return FetchRequest::where(Entity::CollectionAlbum, Predicate{QStringLiteral("member.collection_id = ?"), {collectionRowId}});
}

FetchRequest favoriteAlbumsCountRequest()
{
    return FetchRequest::where(Entity::Album, Predicate{QStringLiteral("album.is_favorite = 1"), {}});
}

FetchRequest collectionRequest(const QString& collectionId)
{
    return FetchRequest::where(Entity::Collection, Predicate{QStringLiteral("collection.id = ?"), {collectionId}});
}

// Equal sort names are ordered by server id before pk, so the order holds even if the rows get new
// pks.
FetchRequest collectionAlbumsRequest(const QString& collectionId)
{
    // IN keeps each album once, however its links stand.
    return FetchRequest::where(Entity::Album,
                               Predicate{QStringLiteral("album.pk IN (SELECT m.album_id FROM collection_albums AS m "
                                                        "JOIN collections AS c ON c.pk = m.collection_id WHERE c.id = ?)"),
                                         {collectionId}},
                               QStringLiteral("album.sort_name, album.id, album.pk"));
}

// Scoped, unlike favoriteAlbumsCountRequest(), so this list can be shorter than that count when a
// library is disabled.
FetchRequest favoriteAlbumsRequest(const SorvelQuery& query)
{
    return query.libraryScopedFetchRequest(Entity::Album, Predicate{QStringLiteral("album.is_favorite = 1"), {}},
                                           QStringLiteral("album.date_added DESC, album.pk"));
}

// sorvel_locale is a custom collation, so the connection that runs this must have it registered;
// SQLite refuses a statement that names an unknown collation. collectionsRequest() sorts the same
// column without it, so the two orders can differ.
FetchRequest sidebarCollections()
{
    return FetchRequest::where(
        Entity::Collection,
        {QStringLiteral("EXISTS (SELECT 1 FROM collection_albums AS ca WHERE ca.collection_id = collection.pk)"), {}},
        QStringLiteral("collection.sort_name COLLATE sorvel_locale, collection.pk"));
}

FetchRequest sidebarPlaylists()
{
    return FetchRequest::where(Entity::Playlist, {}, QStringLiteral("playlist.sort_name COLLATE sorvel_locale, playlist.pk"));
}

// Status 1 is the finished state, the same value finishedDownloads() looks for. A record with a
// NULL status is not returned, because the comparison gives NULL.
FetchRequest unfinishedDownloads()
{
    return FetchRequest::where(Entity::TrackDownload, {QStringLiteral("download.status != ?"), {qint64{1}}});
}

namespace {

/// The name a request gives the entity's row.
QString rowAlias(Entity entity)
{
    // Covers the entities whose row is looked up generically. Others, such as PlaylistItem (item)
    // or TrackDownload (download), give an empty text that cannot be used as an alias, so a caller
    // must pass one of the entities listed here.
    switch (entity) {
    case Entity::Album: return QStringLiteral("album");
    case Entity::Artist: return QStringLiteral("artist");
    case Entity::Playlist: return QStringLiteral("playlist");
    case Entity::Genre: return QStringLiteral("genre");
    case Entity::Track: return QStringLiteral("track");
    case Entity::AlternateServer: return QStringLiteral("server");
    default: return {};
    }
}

} // namespace

// The pks travel as one list behind a single placeholder that json_each unpacks, so the SQL text
// stays the same for any number of rows and does not run into SQLite's limit on bound values. The
// CAST turns each text value into an integer to compare with pk.
FetchRequest rowsWithPks(Entity entity, const QStringList& pks)
{
    return FetchRequest::where(entity,
                               {rowAlias(entity) + QStringLiteral(".pk IN (SELECT CAST(value AS INTEGER) FROM json_each(?))"), {pks}});
}

namespace {

// Wrapping the list in one QVariant keeps it a single argument for the single placeholder; spread
// out, it would give one argument per id.
Predicate idIn(const QString& alias, const QStringList& ids)
{
    return Predicate{alias + QStringLiteral(".id IN (SELECT value FROM json_each(?))"), {QVariant{ids}}};
}

/// `instr` over folded text: the search text is data, never a pattern ("%" and "_" are plain).
Predicate contains(const QStringList& columns, const QString& text)
{
    // Builds one test per column and binds the folded text once for each. For album.name and
    // artist.name this gives "(instr(sorvel_fold(album.name), ?) > 0 OR
    // instr(sorvel_fold(artist.name), ?) > 0)" with two equal arguments. A NULL column does not
    // match but does not stop the other one from matching. At least one column is needed, or the
    // parentheses would be empty.
    Predicate predicate;
    QStringList parts;
    const QString folded = foldedForMatch(text);
    for (const QString& column : columns) {
        // The column name becomes part of the SQL text, so it must come from fixed names; the
        // searched text goes in as an argument.
        parts << QStringLiteral("instr(sorvel_fold(%1), ?) > 0").arg(column);
        predicate.arguments << folded;
    }
    // The parentheses keep the ORs together when the condition is combined with another by AND.
    predicate.sql = QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return predicate;
}

} // namespace

// Works for the entities rowAlias() knows. Without a limit, rows of every library that carry one
// of the ids are returned.
FetchRequest rowsWithIds(Entity entity, const QStringList& ids, std::optional<qint64> limit)
{
    return FetchRequest::where(entity, idIn(rowAlias(entity), ids), {}, limit);
}

FetchRequest scopedTracksWithIds(const SorvelQuery& query, const QStringList& ids)
{
    return query.libraryScopedFetchRequest(Entity::Track, idIn(QStringLiteral("track"), ids), QStringLiteral("track.play_count DESC"));
}

// An album is also found by its artist's name, and a server by its address; the others by the name
// column of their own alias.
FetchRequest rowsNamed(Entity entity, const QString& text, std::optional<qint64> limit)
{
    QStringList columns;
    switch (entity) {
    case Entity::Album: columns = {QStringLiteral("album.name"), QStringLiteral("artist.name")}; break;
    case Entity::AlternateServer: columns = {QStringLiteral("server.url")}; break;
    default: columns = {rowAlias(entity) + QStringLiteral(".name")}; break;
    }
    return FetchRequest::where(entity, contains(columns, text), {}, limit);
}

FetchRequest firstRows(Entity entity, std::optional<qint64> limit) { return FetchRequest::where(entity, {}, {}, limit); }

// Sorts by pk explicitly, so the cut takes the lowest row ids, whereas firstRows() leaves the
// order to the store.
FetchRequest firstRowsByPk(Entity entity, qint64 limit)
{
    return FetchRequest::where(entity, {}, rowAlias(entity) + QStringLiteral(".pk"), limit);
}

// IS NULL gives 0 for an artist with a backdrop and 1 without, so ascending order puts those with
// a backdrop first. An artist with a backdrop and 2 albums beats one without and 9; an artist
// without one is chosen only when nobody has a backdrop.
FetchRequest artistWithMostAlbums()
{
    return FetchRequest::where(Entity::Artist, {},
                               QStringLiteral("artist.backdrop_image_tag IS NULL, "
                                              "(SELECT COUNT(*) FROM albums AS a WHERE a.artist_id = artist.pk) DESC, artist.pk"),
                               1);
}

// Counts the links in album_genres for each genre and keeps the top row.
FetchRequest genreWithMostAlbums()
{
    return FetchRequest::where(Entity::Genre, {},
                               QStringLiteral("(SELECT COUNT(*) FROM album_genres AS ag WHERE ag.genre_id = genre.pk) DESC"), 1);
}

FetchRequest albumsOfArtist(const QString& artistId)
{
    return FetchRequest::where(Entity::Album, {QStringLiteral("artist.id = ?"), {artistId}}, QStringLiteral("album.pk"));
}

// Takes the alias from the entity's name in lower case instead of rowAlias(), so the two must
// agree apart from case.
FetchRequest markedForDownload(Entity entity)
{
    return FetchRequest::where(entity, {entityName(entity).toLower() + QStringLiteral(".marked_for_download_at IS NOT NULL"), {}});
}

// Compares the name exactly, with no folding or trimming, unlike playlistsNamed().
FetchRequest firstTrackNamed(const QString& name)
{
    return FetchRequest::where(Entity::Track, {QStringLiteral("track.name = ?"), {name}}, {}, 1);
}

// Tests the link column, so an album whose artist is only a name is passed over even when it is
// newer.
FetchRequest newestAlbumWithArtist()
{
    return FetchRequest::where(Entity::Album, {QStringLiteral("album.artist_id IS NOT NULL"), {}},
                               QStringLiteral("album.date_added DESC"), 1);
}

FetchRequest firstTrackOfASecondDisc()
{
    return FetchRequest::where(Entity::Track, {QStringLiteral("track.disc_number = 2"), {}}, {}, 1);
}

FetchRequest scopedFavoriteTracks(const SorvelQuery& query)
{
    return query.libraryScopedFetchRequest(Entity::Track, Predicate{QStringLiteral("track.is_favorite = 1"), {}});
}

FetchRequest favoriteTracksBySortName(const SorvelQuery& query)
{
    return query.libraryScopedFetchRequest(Entity::Track, {QStringLiteral("track.is_favorite = 1"), {}},
                                           QStringLiteral("track.sort_name, track.pk"));
}

namespace home {

namespace {

// Joins the library scope and the caller's condition into one. The alias names the row that
// carries the library, which need not be the entity's own: finishedDownloads() reads download
// records but scopes them by their track. The ids are fixed in the request, so a change of enabled
// libraries needs a new request.
FetchRequest scoped(Entity entity, const QString& alias, const QStringList& libraryIds, Predicate predicate, const QString& sortBy,
                    std::optional<qint64> limit = std::nullopt)
{
    return FetchRequest::where(entity, allOf({SorvelQuery::scope(alias, libraryIds), std::move(predicate)}), sortBy, limit);
}

// The key of a history row's source, NULL when the row gives no card. The unit separator cannot occur
// in an id or a genre name, so keys never run into one another in the walk's list of keys seen.
QString sourceKey(const QString& h)
{
    // With the alias h, an album row whose album has the id a7 gives "album:a7". A source that is
    // gone yields no subquery row and so NULL, as does a kind outside 1 to 6, since the CASE has
    // no ELSE. A genre without a name still gets a key, "genre:".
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

// Same order as albumsOrderBy() gives for DateAdded, ties included, so the strip begins as that
// list does.
FetchRequest recentlyAddedAlbums(const QStringList& libraryIds)
{
    return scoped(Entity::Album, QStringLiteral("album"), libraryIds, {}, QStringLiteral("album.date_added DESC, album.pk DESC"),
                  kStripLimit);
}

FetchRequest favoriteAlbums(const QStringList& libraryIds)
{
    return scoped(Entity::Album, QStringLiteral("album"), libraryIds, {QStringLiteral("album.is_favorite = 1"), {}},
                  QStringLiteral("album.date_added DESC, album.pk DESC"), kStripLimit);
}

FetchRequest recentPlaylists()
{
    return FetchRequest::where(Entity::Playlist,
                               {QStringLiteral("EXISTS (SELECT 1 FROM playlist_items AS i WHERE i.playlist_id = playlist.pk)"), {}},
                               QStringLiteral("playlist.date_added DESC, playlist.pk"), kStripLimit);
}

FetchRequest favoriteTracks(const QStringList& libraryIds)
{
    return scoped(Entity::Track, QStringLiteral("track"), libraryIds, {QStringLiteral("track.is_favorite = 1"), {}}, {});
}

// The check on track.pk drops records whose track row is missing.
FetchRequest finishedDownloads(const QStringList& libraryIds)
{
    return scoped(Entity::TrackDownload, QStringLiteral("track"), libraryIds,
                  {QStringLiteral("download.status = 1 AND track.pk IS NOT NULL"), {}}, {});
}

// The pk order makes a position mean the same album in the count and in the later fetch, as long
// as the albums do not change between them.
FetchRequest albumPool(const QStringList& libraryIds)
{
    return scoped(Entity::Album, QStringLiteral("album"), libraryIds, {}, QStringLiteral("album.pk"));
}

FetchRequest continueListening(int sources)
{
    // walk(pk, ts, k, seen, taken): one history row per step, newest first, each found through the
    // time index from the one before; `seen` and `taken` are the keys and their number before the
    // row. The walk ends after the row that brings the tenth key, or at the oldest row.
    const QString fresh = QStringLiteral("(w.k IS NOT NULL AND instr(w.seen, char(31) || w.k || char(31)) = 0)");
    // With 2 sources and the history A, A, B, C from the newest, the walk starts at A with 0
    // taken, steps to the second A with 1 taken, which is not fresh, then to B, where 1 + 1
    // reaches 2 and stops it; C is not read and the first A and B are returned. Separators on both
    // sides keep "album:1" from matching inside "album:12". The fresh test gives 0 for a NULL key,
    // so the sum stays a number. Comparing (timestamp, pk) pairs moves strictly to older rows,
    // even among equal timestamps.
    const QString sql =
        QStringLiteral("history.pk IN (WITH RECURSIVE walk(pk, ts, k, seen, taken) AS ("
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
    // IN gives a set without order, so the rows are sorted here again, in the direction the walk
    // took.
    return FetchRequest::where(Entity::PlaybackHistory, {sql, {qint64(sources)}},
                               QStringLiteral("history.timestamp DESC, history.pk DESC"));
}

FetchRequest markedPlaylists()
{
    return FetchRequest::where(Entity::Playlist, {QStringLiteral("playlist.marked_for_download_at IS NOT NULL"), {}},
                               QStringLiteral("playlist.marked_for_download_at, playlist.pk"));
}

// The artist row itself carries the scope here, while its albums play no part.
FetchRequest markedArtists(const QStringList& libraryIds)
{
    return scoped(Entity::Artist, QStringLiteral("artist"), libraryIds,
                  {QStringLiteral("artist.marked_for_download_at IS NOT NULL"), {}},
                  QStringLiteral("artist.marked_for_download_at DESC, artist.pk"));
}

FetchRequest markedAlbums(const QStringList& libraryIds)
{
    return scoped(Entity::Album, QStringLiteral("album"), libraryIds, {QStringLiteral("album.marked_for_download_at IS NOT NULL"), {}},
                  QStringLiteral("album.marked_for_download_at DESC, album.pk"));
}

FetchRequest markedTracks(const QStringList& libraryIds)
{
    return scoped(Entity::Track, QStringLiteral("track"), libraryIds, {QStringLiteral("track.marked_for_download_at IS NOT NULL"), {}},
                  QStringLiteral("track.date_added DESC, track.pk"));
}

FetchRequest downloadRecords() { return FetchRequest::of(Entity::TrackDownload); }

} // namespace home

} // namespace sorvel::model::requests
