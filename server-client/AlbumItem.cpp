/*
 * Turns JSON replies into artist and album records and works out which image tag and BlurHash
 * belong to each. Artists are read leniently, with the identifier as the one field not read
 * through an optional accessor, while albums insist on more fields and on valid dates. The
 * includeItemTypes and fields lists are what Client puts into its queries, so a field that decode
 * starts to need may have to be requested there too.
 */
#include "server-client/AlbumItem.h"

#include "server-client/ServerDate.h"

namespace sorvel::client {

ArtistItem ArtistItem::decode(const JsonReader& reader)
{
    ArtistItem item;
    item.id = reader.string("Id");
    item.name = reader.optionalString("Name");
    item.sortName = reader.optionalString("SortName");
    item.blurhash = reader.optionalObject("ImageBlurHashes", &Blurhash::decode);
    item.imageTags = reader.optionalStringMap("ImageTags");
    item.backdropImageTags = reader.optionalStringArray("BackdropImageTags").value_or(QStringList{});
    item.genres = reader.optionalStringArray("Genres").value_or(QStringList{});
    // The outer optional says whether the field is present, the inner one whether its text is a
    // date. Copying the inner one leaves dateAdded empty for bad text instead of failing the
    // artist.
    if (const auto date = reader.optionalServerDate("DateCreated"))
        item.dateAdded = *date;
    return item;
}

// imageTags starts as an empty map, not as none, and operator== tells the two apart: an artist
// decoded without "ImageTags" differs from one made here.
ArtistItem::ArtistItem(QString id_, std::optional<QString> name_, std::optional<QString> sortName_)
    : id{std::move(id_)}
    , name{std::move(name_)}
    , sortName{std::move(sortName_)}
    , imageTags{StringMap{}}
{
}

std::optional<QString> ArtistItem::primaryImageTag() const { return imageTags ? primaryTag(*imageTags) : std::nullopt; }

std::optional<QString> ArtistItem::primaryBlurhash() const
{
    // Without a primary tag, pick still returns the first hash of the map, so a hash can exist
    // where primaryImageTag gives none.
    return blurhash ? Blurhash::pick(blurhash->primary, primaryImageTag()) : std::nullopt;
}

std::optional<QString> ArtistItem::backdropImageTag() const
{
    if (backdropImageTags.isEmpty())
        return std::nullopt;
    return backdropImageTags.front();
}

std::optional<QString> ArtistItem::backdropBlurhash() const
{
    return blurhash ? Blurhash::pick(blurhash->backdrop, backdropImageTag()) : std::nullopt;
}

QStringList ArtistItem::includeItemTypes() { return {QStringLiteral("Artist")}; }

QStringList ArtistItem::fields() { return {QStringLiteral("SortName"), QStringLiteral("Genres"), QStringLiteral("DateCreated")}; }

AlbumItem AlbumItem::decode(const JsonReader& reader)
{
    AlbumItem item;
    item.id = reader.string("Id");
    item.name = reader.optionalString("Name");
    item.sortName = reader.optionalString("SortName");
    item.albumArtist = reader.optionalString("AlbumArtist");
    // An absent "AlbumArtists" leaves the vector empty.
    if (auto artists = reader.optionalArray("AlbumArtists", &ArtistItem::decode))
        item.albumArtists = std::move(*artists);
    item.releaseYear = reader.optionalInt32("ProductionYear");
    item.imageTags = reader.stringMap("ImageTags");
    item.blurhash = reader.optionalObject("ImageBlurHashes", &Blurhash::decode);
    item.artistItems = reader.array("ArtistItems", &SimpleArtistItem::decode);
    item.userData = reader.object("UserData", &UserData::decode);
    item.genres = reader.stringArray("Genres");

    const auto addedDate = reader.serverDate("DateCreated");
    // The dereference below relies on fail not returning. The raw text is read again so that the
    // message can show it.
    if (!addedDate)
        reader.fail(DecodingError::Kind::DataCorrupted, "DateCreated",
                    QStringLiteral("Invalid added date format, \"%1\", Album.ID=%2").arg(reader.string("DateCreated"), item.id));
    item.dateAdded = *addedDate;

    // An absent premiere date is accepted, but one that is present and unreadable fails the whole
    // album, unlike an artist's "DateCreated", which is dropped.
    if (const auto premiere = reader.optionalServerDate("PremiereDate")) {
        item.premiereDate = *premiere;
        if (!item.premiereDate)
            reader.fail(
                DecodingError::Kind::DataCorrupted, "PremiereDate",
                QStringLiteral("Invalid premiere date format, \"%1\", Album.ID=%2").arg(reader.string("PremiereDate"), item.id));
    }
    return item;
}

// artistItems and imageTags stay empty here, so artistId and primaryImageTag give none for such an
// album even when albumArtists is filled.
AlbumItem::AlbumItem(QString id_, std::optional<QString> name_, std::optional<QString> sortName_, std::optional<QString> albumArtist_,
                     std::vector<ArtistItem> albumArtists_, std::optional<qint32> releaseYear_, std::optional<Blurhash> blurhash_)
    : id{std::move(id_)}
    , name{std::move(name_)}
    , sortName{std::move(sortName_)}
    , albumArtist{std::move(albumArtist_)}
    , albumArtists{std::move(albumArtists_)}
    , releaseYear{releaseYear_}
    , dateAdded{QDateTime::currentDateTimeUtc()}
    , blurhash{std::move(blurhash_)}
{
}

std::optional<QString> AlbumItem::primaryImageTag() const { return primaryTag(imageTags); }

std::optional<QString> AlbumItem::primaryBlurhash() const
{
    return blurhash ? Blurhash::pick(blurhash->primary, primaryImageTag()) : std::nullopt;
}

std::optional<QString> AlbumItem::artistId() const
{
    // front() on an empty vector is undefined, so an album without artist items is answered first.
    if (artistItems.empty())
        return std::nullopt;
    return artistItems.front().id;
}

QStringList AlbumItem::includeItemTypes() { return {QStringLiteral("MusicAlbum")}; }

QStringList AlbumItem::fields() { return {QStringLiteral("SortName"), QStringLiteral("DateCreated"), QStringLiteral("Genres")}; }

} // namespace sorvel::client
