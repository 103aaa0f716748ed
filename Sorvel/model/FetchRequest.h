#pragma once
// A query of one entity's rows: a condition and an order written against the entity's columns, with
// every value bound as a parameter. The entity's row is named by its lower-case entity name ("track",
// "album", "artist", "library", "genre", "playlist", "item" for playlist entries, "collection",
// "download", "history", "event", "preset", "server"); tracks also see their album as "album", albums
// their artist as "artist". Columns are the attribute names in snake case ("is_favorite",
// "album_sort_name", "library_id" is the library's row, its server id is "library.id").

#include "Sorvel/model/Entities.h"

#include <QSet>
#include <QString>
#include <QVariantList>

#include <optional>
#include <utility>

namespace sorvel::model {

struct Predicate {
    QString sql;            // a condition with '?' placeholders, never with values in it
    QVariantList arguments; // bound in order: QString, qint64/int, bool, double, QDateTime, QStringList

    bool isEmpty() const { return sql.isEmpty(); }
};

struct FetchRequest {
    Entity entity = Entity::Track;
    Predicate predicate;
    QString sortBy; // an ORDER BY list over the entity's columns; empty: store order
    std::optional<qint64> limit;
    qint64 offset = 0;

    /// All rows of `entity`.
    static FetchRequest of(Entity entity) { return FetchRequest{entity, {}, {}, std::nullopt, 0}; }
    /// The rows of `entity` that meet `predicate` (all when empty), in `sortBy` order, at most `limit`.
    static FetchRequest where(Entity entity, Predicate predicate, QString sortBy = {}, std::optional<qint64> limit = std::nullopt)
    {
        return FetchRequest{entity, std::move(predicate), std::move(sortBy), limit, 0};
    }
    /// The tables whose changes can change this request's result.
    QSet<QString> tables() const;
};

/// Joins conditions with AND, keeping their arguments in order.
Predicate allOf(const std::vector<Predicate>& parts);

} // namespace sorvel::model
