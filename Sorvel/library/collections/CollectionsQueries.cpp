/*
 * Builds the fetch requests for collections, their album links and the favourite albums.
 * Collection ids travel as bound parameters beside the SQL text. Each order given here ends in the
 * primary key, so rows with equal sort names or dates keep a stable order between reads.
 */
#include "Sorvel/library/collections/CollectionsQueries.h"

#include "Sorvel/model/SorvelQuery.h"

namespace sorvel::library {

using model::Entity;
using model::FetchRequest;
using model::Predicate;

FetchRequest collectionsRequest(bool showEmpty)
{
    FetchRequest r = FetchRequest::of(Entity::Collection);
    // EXISTS lists a collection once however many links it has, where a plain join would repeat it
    // per link.
    if (!showEmpty)
        r.predicate = Predicate{QStringLiteral("EXISTS (SELECT 1 FROM collection_albums AS m "
                                               "WHERE m.collection_id = collection.pk)"), {}};
    r.sortBy = QStringLiteral("collection.sort_name, collection.pk");
    return r;
}

FetchRequest collectionLinksRequest(qint64 collectionRowId)
{
    FetchRequest r = FetchRequest::of(Entity::CollectionAlbum);
    // Takes the integer row key, unlike collectionRequest(), which takes the text id.
    r.predicate = Predicate{QStringLiteral("member.collection_id = ?"), {collectionRowId}};
    return r;
}

FetchRequest favoriteAlbumsCountRequest()
{
    FetchRequest r = FetchRequest::of(Entity::Album);
    // Has neither library scope nor order, so its count can exceed the rows of
    // favoriteAlbumsRequest(), which is scoped.
    r.predicate = Predicate{QStringLiteral("album.is_favorite = 1"), {}};
    return r;
}

FetchRequest collectionRequest(const QString& collectionId)
{
    FetchRequest r = FetchRequest::of(Entity::Collection);
    r.predicate = Predicate{QStringLiteral("collection.id = ?"), {collectionId}};
    return r;
}

FetchRequest collectionAlbumsRequest(const QString& collectionId)
{
    FetchRequest r = FetchRequest::of(Entity::Album);
    // IN keeps each album once, however its links stand.
    r.predicate = Predicate{QStringLiteral("album.pk IN (SELECT m.album_id FROM collection_albums AS m "
                                           "JOIN collections AS c ON c.pk = m.collection_id WHERE c.id = ?)"),
                            {collectionId}};
    r.sortBy = QStringLiteral("album.sort_name, album.id, album.pk");
    return r;
}

FetchRequest favoriteAlbumsRequest(const model::SorvelQuery& query)
{
    return query.libraryScopedFetchRequest(Entity::Album, Predicate{QStringLiteral("album.is_favorite = 1"), {}},
                                           QStringLiteral("album.date_added DESC, album.pk"));
}

} // namespace sorvel::library
