/*
 * Builds the fetch requests for finding a genre, a genre's albums and the recently added albums. A
 * genre matches when its folded stored name equals the folded name asked for, which is bound as a
 * parameter. The album requests go through the library scope of the query passed in, while the
 * genre lookup is not scoped.
 */
#include "Sorvel/library/LibraryQueries.h"

#include "Sorvel/model/Store.h"

namespace sorvel::library {

using model::Entity;
using model::FetchRequest;
using model::Predicate;

FetchRequest genreRequest(const QString& name)
{
    FetchRequest request = FetchRequest::of(Entity::Genre);
    request.predicate = Predicate{QStringLiteral("sorvel_fold(genre.name) = ?"), {model::foldedForMatch(name)}};
    // The key settles the order of genres with equal names, so the page's record(0) doesn't depend
    // on how the store happens to return them.
    request.sortBy = QStringLiteral("genre.name, genre.pk");
    return request;
}

FetchRequest genreAlbumsRequest(const model::SorvelQuery& query, const QString& name)
{
    // EXISTS gives an album once even if it is linked to both "Rock" and "rock"; a plain join
    // would repeat it.
    return query.libraryScopedFetchRequest(
        Entity::Album,
        Predicate{QStringLiteral("EXISTS (SELECT 1 FROM album_genres AS ag JOIN genres AS g ON g.pk = ag.genre_id "
                                 "WHERE ag.album_id = album.pk AND sorvel_fold(g.name) = ?)"),
                  {model::foldedForMatch(name)}},
        // BINARY over the composed form: code point order, whatever form the server sent.
        QStringLiteral("sorvel_nfc(COALESCE(album.sort_name, '')), album.pk"));
}

FetchRequest recentAlbumsRequest(const model::SorvelQuery& query)
{
    FetchRequest request =
        query.libraryScopedFetchRequest(Entity::Album, {}, QStringLiteral("album.date_added DESC, album.pk"));
    request.limit = kRecentAlbumsLimit;
    return request;
}

} // namespace sorvel::library
