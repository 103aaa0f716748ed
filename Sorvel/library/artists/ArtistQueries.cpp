#include "Sorvel/library/artists/ArtistQueries.h"

#include <algorithm>

namespace sorvel::library {

using model::Entity;
using model::FetchRequest;
using model::Predicate;

FetchRequest artistRequest(const QString& artistId)
{
    FetchRequest request = FetchRequest::of(Entity::Artist);
    request.predicate = Predicate{QStringLiteral("artist.id = ?"), {artistId}};
    request.sortBy = QStringLiteral("artist.pk");
    return request;
}

FetchRequest artistAlbumsRequest(const QString& artistId)
{
    FetchRequest request = FetchRequest::of(Entity::Album);
    request.predicate = Predicate{QStringLiteral("artist.id = ?"), {artistId}};
    request.sortBy = QStringLiteral("album.release_year DESC, album.sort_name, album.pk");
    return request;
}

FetchRequest appearsOnRequest(const model::SorvelQuery& query, const QString& artistId)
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

FetchRequest topTracksRequest(const model::SorvelQuery& query, const QString& artistId)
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
    request.limit = kTopSongsLimit;
    return request;
}

FetchRequest artistsListRequest(const model::SorvelQuery& query)
{
    return query.libraryScopedFetchRequest(
        Entity::Artist, Predicate{QStringLiteral("EXISTS (SELECT 1 FROM albums AS a WHERE a.artist_id = artist.pk)"), {}},
        QStringLiteral("artist.section_sort_letter, artist.sort_name, artist.pk"));
}

std::vector<int> topSongColumns(int count)
{
    std::vector<int> columns;
    for (int left = std::max(0, count); left > 0; left -= kTopSongsRows)
        columns.push_back(std::min(left, kTopSongsRows));
    return columns;
}

double headerFade(double v)
{
    if (v > 1)
        return 1;
    if (v <= 0)
        return 0;
    return v * v * (3 - 2 * v);
}

} // namespace sorvel::library
