/*
 * Maps the sort enums to the server's words and back. The reverse lookups compare against
 * toText(), so each word is spelled in one place.
 */
#include "server-client/ItemQuery.h"

namespace sorvel::client {

QString toText(SortBy sortBy)
{
    switch (sortBy) {
    case SortBy::SortName: return QStringLiteral("SortName");
    case SortBy::DateCreated: return QStringLiteral("DateCreated");
    case SortBy::ProductionYear: return QStringLiteral("ProductionYear");
    case SortBy::IndexNumber: return QStringLiteral("IndexNumber");
    }
    return {};
}

QString toText(SortOrder sortOrder)
{
    return sortOrder == SortOrder::Asc ? QStringLiteral("Ascending") : QStringLiteral("Descending");
}

std::optional<SortBy> sortByFromText(const QString& text)
{
    // A new enumerator must be added to this list as well as to toText(), or its text is never
    // recognised.
    for (SortBy candidate : {SortBy::SortName, SortBy::DateCreated, SortBy::ProductionYear, SortBy::IndexNumber})
        if (toText(candidate) == text)
            return candidate;
    return std::nullopt;
}

std::optional<SortOrder> sortOrderFromText(const QString& text)
{
    for (SortOrder candidate : {SortOrder::Asc, SortOrder::Desc})
        if (toText(candidate) == text)
            return candidate;
    return std::nullopt;
}

} // namespace sorvel::client
