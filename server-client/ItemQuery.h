#pragma once
// Item lists: the Item concept through which a record type names the server item types and fields its
// lists ask for, the query (ItemQueryItems) with its translation into query items, and one page (Items).

#include "server-client/JsonReader.h"

#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>
#include <vector>

namespace sorvel::client {

/// One URL query item; a value of none is written as the bare name, without "=".
struct QueryItem {
    QString name;
    std::optional<QString> value;
    friend bool operator==(const QueryItem&, const QueryItem&) = default;
};
using QueryItems = std::vector<QueryItem>;

enum class SortBy { SortName, DateCreated, ProductionYear, IndexNumber };
enum class SortOrder { Asc, Desc };

QString toText(SortBy sortBy);
QString toText(SortOrder sortOrder);
/// Exact, case-sensitive match of the server's text; none otherwise.
std::optional<SortBy> sortByFromText(const QString& text);
std::optional<SortOrder> sortOrderFromText(const QString& text);

/// A record type that can be listed with an item query: decodes from one item object, has an id, and
/// names the item types and fields that its lists ask for.
template <class T>
concept Item = requires(const JsonReader& reader, const T& item)
{
    {
        T::decode(reader)
        } -> std::same_as<T>;
    {
        T::includeItemTypes()
        } -> std::convertible_to<QStringList>;
    {
        T::fields()
        } -> std::convertible_to<QStringList>;
    {
        item.itemId()
        } -> std::convertible_to<QString>;
};

/// A list query. T decides only what the reply decodes into.
template <class T>
struct ItemQueryItems {
    std::optional<QStringList> includeItemTypes;
    std::optional<QStringList> fields;
    bool recursive = false;
    std::optional<qint64> limit;
    std::optional<qint64> startIndex;
    std::optional<QString> parentId;
    std::optional<SortBy> sortBy;
    std::optional<SortOrder> sortOrder;
    std::optional<QString> userId;

    /// At most nine items in this order, absent values left out: IncludeItemTypes, Fields (each the
    /// names joined with ","; an empty list gives the empty text), Recursive (always), Limit,
    /// StartIndex, ParentId, SortBy, SortOrder, UserId.
    QueryItems queryItems() const
    {
        QueryItems items;
        if (includeItemTypes)
            items.push_back({QStringLiteral("IncludeItemTypes"), includeItemTypes->join(QLatin1Char(','))});
        if (fields)
            items.push_back({QStringLiteral("Fields"), fields->join(QLatin1Char(','))});
        items.push_back({QStringLiteral("Recursive"), recursive ? QStringLiteral("true") : QStringLiteral("false")});
        if (limit)
            items.push_back({QStringLiteral("Limit"), QString::number(*limit)});
        if (startIndex)
            items.push_back({QStringLiteral("StartIndex"), QString::number(*startIndex)});
        if (parentId)
            items.push_back({QStringLiteral("ParentId"), *parentId});
        if (sortBy)
            items.push_back({QStringLiteral("SortBy"), toText(*sortBy)});
        if (sortOrder)
            items.push_back({QStringLiteral("SortOrder"), toText(*sortOrder)});
        if (userId)
            items.push_back({QStringLiteral("UserId"), *userId});
        return items;
    }
};

/// One page of a list.
template <class T>
struct Items {
    qint64 totalRecordCount = 0;
    qint64 startIndex = 0;
    std::vector<T> items;

    /// Reads "Items" (each element with `decodeElement`; the first bad element fails the page), then
    /// "TotalRecordCount", then "StartIndex".
    template <class Decode>
    static Items decode(const JsonReader& reader, Decode&& decodeElement)
    {
        Items page;
        page.items = reader.array("Items", decodeElement);
        page.totalRecordCount = reader.int64("TotalRecordCount");
        page.startIndex = reader.int64("StartIndex");
        return page;
    }

    static Items decode(const JsonReader& reader) requires requires(const JsonReader& r) { T::decode(r); }
    {
        return decode(reader, [](const JsonReader& element) { return T::decode(element); });
    }
};

} // namespace sorvel::client
