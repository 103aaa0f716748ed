/*
 * Turns the server's JSON into records for media types, views, collections and playlists, and
 * builds the body that creates a playlist. Each decoder fills a local record field by field, so a
 * DecodingError on the way leaves no half-filled one with the caller. CollectionItems catches that
 * error per element, which keeps one unsuitable view from failing the others.
 */
#include "server-client/LibraryRecords.h"

#include "server-client/ServerDate.h"
#include "SorvelLog/Log.h"

namespace sorvel::client {

MediaType MediaType::decode(const JsonReader& reader, const char* key)
{
    const QString text = reader.string(key);
    if (text == QLatin1String("Audio"))
        return audio();
    // "Unknown" passes silently, while a text such as "Video" is logged first. Both keep their
    // text, so text() gives it back unchanged.
    if (text != QLatin1String("Unknown")) {
        static const auto log = sorvel::log::logger("MediaType");
        SLOG(log, warn, "Unhandled MediaType, value=" + text.toStdString(), {});
    }
    return unknown(text);
}

std::optional<CollectionFolder::CollectionType> collectionTypeFromRaw(const QString& raw)
{
    if (raw == QLatin1String("music"))
        return CollectionFolder::CollectionType::Music;
    return std::nullopt;
}

CollectionFolder CollectionFolder::decode(const JsonReader& reader)
{
    CollectionFolder folder;
    folder.id = reader.string("Id");
    folder.name = reader.string("Name");
    folder.sortName = reader.string("SortName");
    const QString type = reader.string("CollectionType");
    const auto known = collectionTypeFromRaw(type);
    // fail() must not return, because the optional is dereferenced below. "movies" ends here.
    if (!known)
        reader.fail(DecodingError::Kind::DataCorrupted, "CollectionType",
                    QStringLiteral("Cannot initialize CollectionType from invalid String value %1").arg(type));
    folder.collectionType = *known;
    return folder;
}

CollectionItems CollectionItems::decode(const JsonReader& reader)
{
    CollectionItems views;
    // A folder which is not a music library, or not an object at all, is stepped over instead of
    // failing the reply.
    reader.forEachObject("Items", [&](const JsonReader& element) {
        try {
            // decode() finishes before push_back() runs, so a folder that throws adds nothing.
            views.items.push_back(CollectionFolder::decode(element));
        } catch (const DecodingError&) {
        }
    });
    // Five views with two music libraries give two items and a total of 5. These reads are outside
    // the try, so an error here fails the whole reply.
    views.totalRecordCount = reader.int64("TotalRecordCount");
    views.startIndex = reader.int64("StartIndex");
    return views;
}

BoxsetItem BoxsetItem::decode(const JsonReader& reader)
{
    BoxsetItem item;
    item.id = reader.string("Id");
    item.name = reader.optionalString("Name");
    item.sortName = reader.optionalString("SortName");
    item.mediaType = MediaType::decode(reader, "MediaType");
    return item;
}

QJsonObject Playlist::CreatePayload::toJson() const
{
    return QJsonObject{{QStringLiteral("Name"), name},
                       {QStringLiteral("UserId"), userId},
                       {QStringLiteral("MediaType"), mediaType.text()},
                       {QStringLiteral("IsPublic"), isPublic}};
}

Playlist Playlist::decode(const JsonReader& reader)
{
    Playlist playlist;
    playlist.id = reader.string("Id");
    playlist.name = reader.optionalString("Name");
    playlist.blurhash = reader.optionalObject("ImageBlurHashes", &Blurhash::decode);
    playlist.sortName = reader.string("SortName");
    playlist.imageTags = reader.stringMap("ImageTags");
    // A missing date and a text that parseServerDate() rejects both leave dateAdded empty; neither
    // fails the playlist.
    if (const auto text = reader.optionalString("DateCreated"))
        playlist.dateAdded = parseServerDate(*text);
    return playlist;
}

std::optional<QString> Playlist::primaryBlurhash() const
{
    return blurhash ? Blurhash::pick(blurhash->primary, primaryImageTag()) : std::nullopt;
}

PlaylistItemItem PlaylistItemItem::decode(const JsonReader& reader)
{
    PlaylistItemItem entry;
    entry.trackId = reader.string("Id");
    // Tells apart two entries of the same track, whose trackId is equal.
    entry.playlistItemId = reader.string("PlaylistItemId");
    return entry;
}

} // namespace sorvel::client
