#pragma once
// An element of a listing that mixes albums and tracks, chosen by the item's own "Type".

#include "server-client/AlbumItem.h"
#include "server-client/TrackItem.h"

#include <variant>

namespace sorvel::client {

struct JellyfinItem {
    std::variant<TrackItem, AlbumItem> value;

    /// "Audio" decodes the object as a TrackItem, "MusicAlbum" as an AlbumItem (exact texts); any other
    /// type throws UnhandledTypeError.
    static JellyfinItem decode(const JsonReader& reader);

    const TrackItem* track() const { return std::get_if<TrackItem>(&value); }
    const AlbumItem* album() const { return std::get_if<AlbumItem>(&value); }
    QString itemId() const;
    QDateTime dateAdded() const;

    /// The union of the track and album sets.
    static QStringList includeItemTypes();
    static QStringList fields();
};

} // namespace sorvel::client
