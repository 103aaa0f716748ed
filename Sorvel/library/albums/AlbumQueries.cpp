#include "Sorvel/library/albums/AlbumQueries.h"

namespace sorvel::library {

using model::AlbumsListOrder;
using model::Entity;
using model::FetchRequest;
using model::Predicate;

AlbumsListOrder albumsOrderFromRaw(const QString& raw)
{
    return model::fromRaw<AlbumsListOrder>(raw).value_or(AlbumsListOrder::DateAdded);
}

QString albumsOrderBy(AlbumsListOrder order)
{
    switch (order) {
    // Ties by the row, in the direction its index walks, so the date index alone gives the order.
    case AlbumsListOrder::DateAdded: return QStringLiteral("album.date_added DESC, album.pk DESC");
    case AlbumsListOrder::AlbumArtist: return QStringLiteral("artist.sort_name, album.pk");
    case AlbumsListOrder::Name: return QStringLiteral("album.sort_name, album.pk");
    case AlbumsListOrder::ReleaseYear: return QStringLiteral("album.release_year DESC, album.premiere_date DESC, album.pk");
    }
    return QStringLiteral("album.date_added DESC, album.pk DESC");
}

const std::array<AlbumsSortEntry, 4>& albumsSortEntries()
{
    static const std::array<AlbumsSortEntry, 4> entries{{
        {QT_TRANSLATE_NOOP("AlbumsSortMenu", "Recently added"), AlbumsListOrder::DateAdded},
        {QT_TRANSLATE_NOOP("AlbumsSortMenu", "Album name"), AlbumsListOrder::Name},
        {QT_TRANSLATE_NOOP("AlbumsSortMenu", "Album artist"), AlbumsListOrder::AlbumArtist},
        {QT_TRANSLATE_NOOP("AlbumsSortMenu", "Release"), AlbumsListOrder::ReleaseYear},
    }};
    return entries;
}

FetchRequest albumsRequest(const model::SorvelQuery& query, AlbumsListOrder order)
{
    return query.libraryScopedFetchRequest(Entity::Album, {}, albumsOrderBy(order));
}

FetchRequest albumRequest(const QString& albumId)
{
    FetchRequest request = FetchRequest::of(Entity::Album);
    request.predicate = Predicate{QStringLiteral("album.id = ?"), {albumId}};
    request.sortBy = QStringLiteral("album.pk");
    return request;
}

FetchRequest otherAlbumsRequest(const QString& artistId, const QString& albumId)
{
    FetchRequest request = FetchRequest::of(Entity::Album);
    request.predicate = Predicate{QStringLiteral("artist.id = ? AND album.id IS NOT ?"), {artistId, albumId}};
    request.sortBy = QStringLiteral("album.release_year DESC, album.premiere_date DESC, album.pk");
    return request;
}

FetchRequest collectionsRequest()
{
    FetchRequest request = FetchRequest::of(Entity::Collection);
    request.sortBy = QStringLiteral("collection.sort_name, collection.pk");
    return request;
}

} // namespace sorvel::library
