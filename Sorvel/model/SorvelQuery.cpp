#include "Sorvel/model/SorvelQuery.h"

#include "SorvelLog/Log.h"

namespace sorvel::model {

QStringList SorvelQuery::libraryIds() const
{
    try {
        return m_store.reads().enabledLibraryIds();
    } catch (const std::exception& e) {
        static const auto log = sorvel::log::logger("SorvelQuery");
        log->error("Could not fetch library IDs: {}", e.what());
        return {};
    }
}

Predicate SorvelQuery::scope(const QString& alias, const QStringList& libraryIds)
{
    // The ids travel as one bound JSON array, however many there are. The unary "+" keeps the planner
    // from answering the scope through the library index and then sorting every row: nearly all rows
    // are in scope, so walking the list's own sort index and filtering is what keeps a window cheap.
    return Predicate{QLatin1Char('+') + alias
                         + QStringLiteral(".library_id IN (SELECT pk FROM libraries WHERE id IN "
                                          "(SELECT value FROM json_each(?)))"),
                     {QVariant{libraryIds}}};
}

FetchRequest SorvelQuery::libraryScopedFetchRequest(Entity entity, const Predicate& predicate, const QString& sortBy) const
{
    Q_ASSERT(entity == Entity::Track || entity == Entity::Album || entity == Entity::Artist);
    return FetchRequest::where(entity, allOf({scope(entityName(entity).toLower(), libraryIds()), predicate}), sortBy);
}

FetchRequest SorvelQuery::genresFetchRequest() const
{
    FetchRequest request = FetchRequest::of(Entity::Genre);
    const Predicate inScope = scope(QStringLiteral("a"), libraryIds());
    request.predicate = Predicate{QStringLiteral("EXISTS (SELECT 1 FROM album_genres AS ag JOIN albums AS a ON a.pk = ag.album_id "
                                                 "WHERE ag.genre_id = genre.pk AND ")
                                      + inScope.sql + QLatin1Char(')'),
                                  inScope.arguments};
    request.sortBy = QStringLiteral("genre.name"); // BINARY: lexical, not locale-aware
    return request;
}

FetchRequest SorvelQuery::tracksFetchRequest(const QString& albumId)
{
    return FetchRequest::where(Entity::Track, Predicate{QStringLiteral("album.id = ?"), {albumId}},
                               QStringLiteral("track.disc_number, track.index_number, track.sort_name"));
}

} // namespace sorvel::model
