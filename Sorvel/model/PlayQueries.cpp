/*
 * Builds SQL conditions and sort orders as text, binds the ids and names as values, and reads the
 * matching rows through the caller's store. Album, artist, playlist and single-genre lists are
 * read without a library filter, while the multi-genre, whole-library and favourite-album lists go
 * through SorvelQuery, which adds the scope. The fragments refer to the rows as `track` and
 * `album`, so they fit only requests that use those names.
 */
#include "Sorvel/model/PlayQueries.h"

#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/model/Store.h"

#include <QHash>

namespace sorvel::model {

namespace {

const QString kAlbumOrder = QStringLiteral("track.disc_number, track.index_number");
const QString kNewestFirst = QStringLiteral("track.date_added DESC");

const Predicate kFavorite{QStringLiteral("track.is_favorite = 1"), {}};
// The subquery only tests for a matching download row, so it adds no columns or rows to the track
// read.
const Predicate kDownloaded{QStringLiteral("EXISTS (SELECT 1 FROM track_downloads AS d WHERE d.track_id = track.pk AND d.status = 1)"),
                            {}};

std::vector<Track> tracksWhere(Store& store, Predicate predicate, QString sortBy)
{
    return store.reads().fetch<Track>(FetchRequest::where(Entity::Track, std::move(predicate), std::move(sortBy)));
}

/// Within the enabled libraries.
std::vector<Track> scopedTracks(Store& store, const Predicate& predicate, const QString& sortBy = {},
                                std::optional<qint64> limit = std::nullopt)
{
    // The limit is set on the scoped request, so it counts only tracks that pass the library
    // filter.
    auto request = SorvelQuery{store}.libraryScopedFetchRequest(Entity::Track, predicate, sortBy);
    request.limit = limit;
    return store.reads().fetch<Track>(request);
}

} // namespace

std::vector<Track> PlayQueries::albumTracks(Store& store, const QString& albumId)
{
    return tracksWhere(store, {QStringLiteral("album.id = ?"), {albumId}}, kAlbumOrder);
}

std::vector<Track> PlayQueries::artistTracks(Store& store, const QString& artistId, bool mostPlayedFirst)
{
    // Subqueries instead of joins keep a track single when it matches both ways. The id is bound
    // twice, once per placeholder, and the album test uses IN because artist ids are unique only
    // within a library, so one id can have several rows.
    const Predicate artistTracks{
        QStringLiteral("(EXISTS (SELECT 1 FROM track_artists AS ta JOIN artists AS ar ON ar.pk = ta.artist_id "
                       "WHERE ta.track_id = track.pk AND ar.id = ?) "
                       "OR album.artist_id IN (SELECT pk FROM artists WHERE id = ?))"),
        {artistId, artistId}};
    // The play count goes in front of the other keys, so these still order tracks with equal
    // counts: of counts 5, 5 and 2, the two fives are sorted by album release.
    return tracksWhere(store, artistTracks,
                       (mostPlayedFirst ? QStringLiteral("track.play_count DESC, ") : QString{})
                           + QStringLiteral("album.release_year DESC, album.premiere_date DESC, ") + kAlbumOrder);
}

std::vector<Track> PlayQueries::playlistTracks(Store& store, const Playlist& playlist)
{
    const auto items = store.reads().playlistItems(playlist.id.value_or(QString{}));
    QStringList ids;
    for (const auto& item : items)
        if (item.trackId)
            ids << *item.trackId;
    // The tracks are read in one call and looked up by id, because the playlist's order and
    // repeats come from the entries. Entries A, B, A with B not stored give A, A.
    QHash<QString, Track> byId;
    for (auto& track : store.reads().tracks(ids))
        byId.emplace(*track.id, std::move(track));
    std::vector<Track> tracks;
    for (const auto& item : items)
        if (item.trackId)
            if (const auto it = byId.constFind(*item.trackId); it != byId.constEnd())
                tracks.push_back(*it);
    return tracks;
}

std::optional<std::vector<Track>> PlayQueries::genreAlbumTracks(Store& store, const Genre& genre)
{
    // No value means the genre has no name; a named genre without albums gives an empty list.
    if (!genre.name)
        return std::nullopt;
    auto request = FetchRequest::of(Entity::Album);
    request.predicate = {QStringLiteral("album.pk IN (SELECT ag.album_id FROM album_genres AS ag "
                                        "JOIN genres AS g ON g.pk = ag.genre_id WHERE g.name = ?)"),
                         {*genre.name}};
    // The pk breaks ties between equal sort names, so the album order is the same on each read.
    request.sortBy = QStringLiteral("COALESCE(album.sort_name, ''), album.pk");
    std::vector<Track> tracks;
    for (const auto& album : store.reads().fetch<Album>(request)) {
        if (!album.id)
            continue;
        auto albumTracks = store.reads().sortedTracks(*album.id);
        tracks.insert(tracks.end(), albumTracks.begin(), albumTracks.end());
    }
    return tracks;
}

std::vector<Track> PlayQueries::genresTracks(Store& store, const QStringList& genreNames, qint64 limit)
{
    // The names travel as one JSON array parameter, so the SQL stays the same for any number of
    // them. Genres are matched through the album, not the track's own genres, and a track whose
    // album has two of the names still comes once.
    return scopedTracks(store,
                        {QStringLiteral("track.album_id IN (SELECT ag.album_id FROM album_genres AS ag JOIN genres AS g "
                                        "ON g.pk = ag.genre_id WHERE g.name IN (SELECT value FROM json_each(?)))"),
                         {QVariant{genreNames}}},
                        {}, limit);
}

std::vector<Track> PlayQueries::libraryTracks(Store& store, Tracks which, bool newestFirst)
{
    // Mixing named constants with Predicate{} makes the conditional yield a temporary, which this
    // const reference keeps alive until the function returns.
    const Predicate& predicate = which == Tracks::Favorites ? kFavorite : which == Tracks::Downloaded ? kDownloaded : Predicate{};
    return scopedTracks(store, predicate, newestFirst ? kNewestFirst : QString{});
}

std::vector<Album> PlayQueries::favoriteAlbums(Store& store)
{
    const auto request = SorvelQuery{store}.libraryScopedFetchRequest(
        Entity::Album, Predicate{QStringLiteral("album.is_favorite = 1"), {}}, QStringLiteral("album.date_added DESC"));
    return store.reads().fetch<Album>(request);
}

} // namespace sorvel::model
