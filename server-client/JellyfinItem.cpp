/*
 * Decodes an element of a mixed listing by its "Type" and forwards the questions common to albums
 * and tracks to whichever the variant holds.
 */
#include "server-client/JellyfinItem.h"

#include "server-client/ClientErrors.h"

namespace sorvel::client {
namespace {

QStringList unionOf(QStringList first, const QStringList& second)
{
    for (const QString& name : second)
        if (!first.contains(name))
            first << name;
    return first;
}

} // namespace

JellyfinItem JellyfinItem::decode(const JsonReader& reader)
{
    const QString type = reader.string("Type");
    if (type == QLatin1String("MusicAlbum"))
        return JellyfinItem{AlbumItem::decode(reader)};
    if (type == QLatin1String("Audio"))
        return JellyfinItem{TrackItem::decode(reader)};
    throw UnhandledTypeError{type};
}

QString JellyfinItem::itemId() const
{
    // The generic lambda compiles only while both record types have an `id` member; dateAdded()
    // relies on `dateAdded` likewise.
    return std::visit([](const auto& item) { return item.id; }, value);
}

QDateTime JellyfinItem::dateAdded() const
{
    return std::visit([](const auto& item) { return item.dateAdded; }, value);
}

QStringList JellyfinItem::includeItemTypes()
{
    // Built once, on the first call; track names come first, and a name that both sets hold
    // appears once.
    static const QStringList types = unionOf(TrackItem::includeItemTypes(), AlbumItem::includeItemTypes());
    return types;
}

QStringList JellyfinItem::fields()
{
    static const QStringList names = unionOf(TrackItem::fields(), AlbumItem::fields());
    return names;
}

} // namespace sorvel::client
