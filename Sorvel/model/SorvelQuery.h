#pragma once
// The one place that restricts track, album and artist lists (and the genre list) to the enabled
// libraries. The enabled libraries are read when a request is built and fixed in it: a request built
// before a library was toggled keeps the old set until it is built again.

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/Store.h"

#include <QStringList>

namespace sorvel::model {

class SorvelQuery {
public:
    /// Reads through `store`, a connection of the calling thread.
    explicit SorvelQuery(Store& store) : m_store(store) {}

    /// Server ids of the enabled libraries. Never throws: a failed read is logged as
    /// "Could not fetch library IDs: ..." and gives an empty list (nothing enabled).
    QStringList libraryIds() const;

    /// `entity` (Track, Album or Artist) within the enabled libraries, AND `predicate`, sorted by `sortBy`.
    FetchRequest libraryScopedFetchRequest(Entity entity, const Predicate& predicate = {}, const QString& sortBy = {}) const;

    /// Genres with at least one album in an enabled library, by name.
    FetchRequest genresFetchRequest() const;

    /// One album's tracks by disc, track number and sort name; not restricted to the enabled libraries.
    static FetchRequest tracksFetchRequest(const QString& albumId);

    /// The scope condition alone, for the row named `alias` of a table with a library link.
    static Predicate scope(const QString& alias, const QStringList& libraryIds);

private:
    Store& m_store;
};

} // namespace sorvel::model
