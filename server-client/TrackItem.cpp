/*
 * Builds audio items from server JSON or from values the application supplies, and answers
 * questions about their cover, codec, container and bit rate. Both ways of building run
 * fillDisplayValues, which stores ready-made texts derived from name, artists and album; these are
 * not refreshed when those fields change later. Codec, container and bit rate come from the first
 * media source alone. Media sources and their streams can also be written back to JSON, under the
 * keys their decode reads.
 */
#include "server-client/TrackItem.h"

#include "server-client/ServerDate.h"

#include <QJsonArray>

namespace sorvel::client {

UserData UserData::decode(const JsonReader& reader)
{
    UserData data;
    data.playCount = reader.int64("PlayCount");
    data.isFavorite = reader.boolean("IsFavorite");
    return data;
}

SimpleArtistItem SimpleArtistItem::decode(const JsonReader& reader)
{
    return SimpleArtistItem{reader.string("Id"), reader.string("Name")};
}

TrackItem::MediaStream TrackItem::MediaStream::decode(const JsonReader& reader)
{
    return MediaStream{reader.optionalString("Codec"), reader.optionalString("Type")};
}

QJsonObject TrackItem::MediaStream::toJson() const
{
    QJsonObject object;
    if (codec)
        object.insert(QStringLiteral("Codec"), *codec);
    if (type)
        object.insert(QStringLiteral("Type"), *type);
    return object;
}

TrackItem::MediaSource TrackItem::MediaSource::decode(const JsonReader& reader)
{
    MediaSource source;
    source.container = reader.optionalString("Container");
    source.mediaStreams = reader.array("MediaStreams", &MediaStream::decode);
    source.bitrate = reader.optionalInt64("Bitrate");
    return source;
}

QJsonObject TrackItem::MediaSource::toJson() const
{
    QJsonObject object;
    if (container)
        object.insert(QStringLiteral("Container"), *container);
    QJsonArray streams;
    for (const MediaStream& stream : mediaStreams)
        streams.append(stream.toJson());
    // Written even when empty, since decode requires the array; the other two keys are left out
    // when absent.
    object.insert(QStringLiteral("MediaStreams"), streams);
    if (bitrate)
        object.insert(QStringLiteral("Bitrate"), *bitrate);
    return object;
}

// Streams without a type never match. The search ends at the first audio stream, even one without
// a codec: for EmbeddedImage "mjpeg" then Audio "flac" it gives "flac".
std::optional<QString> TrackItem::MediaSource::audioCodec() const
{
    for (const MediaStream& stream : mediaStreams)
        if (stream.type == QLatin1String("Audio"))
            return stream.codec;
    return std::nullopt;
}

TrackItem TrackItem::decode(const JsonReader& reader)
{
    TrackItem item;
    item.id = reader.string("Id");
    item.name = reader.optionalString("Name");
    item.sortName = reader.optionalString("SortName");
    item.artists = reader.optionalStringArray("Artists").value_or(QStringList{});
    // Ticks of 100 ns, so 1,800,000,000 is three minutes; an absent run time becomes 0.
    item.duration = reader.optionalInt64("RunTimeTicks").value_or(0);
    item.albumId = reader.optionalString("AlbumId");
    item.album = reader.optionalString("Album");
    item.track = reader.optionalInt64("IndexNumber");
    // A missing disc number counts as disc 1, while a missing track number stays none.
    item.discNumber = reader.optionalInt64("ParentIndexNumber").value_or(1);
    item.blurhash = reader.optionalObject("ImageBlurHashes", &Blurhash::decode);
    item.userData = reader.object("UserData", &UserData::decode);
    item.tags = reader.optionalStringArray("Tags").value_or(QStringList{});
    if (auto sources = reader.optionalArray("MediaSources", &MediaSource::decode))
        item.mediaSources = std::move(*sources);
    item.normalizationGain = reader.optionalFloat("NormalizationGain");
    item.hasLyrics = reader.optionalBoolean("HasLyrics");
    item.imageTags = reader.optionalStringMap("ImageTags").value_or(StringMap{});
    item.genres = reader.optionalStringArray("Genres").value_or(QStringList{});
    item.fillDisplayValues();

    const auto date = reader.serverDate("DateCreated");
    // Checked after the id is read, so the error can name the track. The dereference below relies
    // on fail not returning.
    if (!date)
        reader.fail(DecodingError::Kind::DataCorrupted, "DateCreated",
                    QStringLiteral("Invalid date format, \"%1\", Track.ID=%2").arg(reader.string("DateCreated"), item.id));
    item.dateAdded = *date;
    return item;
}

// Records made here carry the current time as dateAdded, which equality compares too, so two built
// from the same arguments at different moments are unequal.
TrackItem::TrackItem(QString id_, std::optional<QString> name_, std::optional<QString> sortName_, QStringList artists_,
                     qint64 duration_, std::optional<QString> albumId_, std::optional<QString> album_, std::optional<qint64> track_,
                     qint64 discNumber_, std::optional<Blurhash> blurhash_)
    : id{std::move(id_)}
    , name{std::move(name_)}
    , sortName{std::move(sortName_)}
    , artists{std::move(artists_)}
    , albumId{std::move(albumId_)}
    , album{std::move(album_)}
    , track{track_}
    , discNumber{discNumber_}
    , blurhash{std::move(blurhash_)}
    , dateAdded{QDateTime::currentDateTimeUtc()}
    , duration{duration_}
{
    fillDisplayValues();
}

void TrackItem::fillDisplayValues()
{
    // Only an absent name or album gets the placeholder; an empty string is kept. No artists gives
    // an empty text.
    displayName = name.value_or(QStringLiteral("Untitled track"));
    displayArtists = artists.join(QStringLiteral(", "));
    displayAlbum = album.value_or(QStringLiteral("Untitled album"));
}

std::optional<QString> TrackItem::primaryImageTag() const { return primaryTag(imageTags); }

std::optional<QString> TrackItem::primaryBlurhash() const
{
    if (!blurhash)
        return std::nullopt;
    return Blurhash::pick(blurhash->primary, primaryImageTag());
}

// Testing for empty comes first because front() on an empty vector is undefined. A later source is
// not tried when the first has no audio codec.
std::optional<QString> TrackItem::codec() const { return mediaSources.empty() ? std::nullopt : mediaSources.front().audioCodec(); }

std::optional<QString> TrackItem::container() const { return mediaSources.empty() ? std::nullopt : mediaSources.front().container; }

std::optional<qint64> TrackItem::bitrate() const { return mediaSources.empty() ? std::nullopt : mediaSources.front().bitrate; }

QStringList TrackItem::includeItemTypes() { return {QStringLiteral("Audio")}; }

QStringList TrackItem::fields()
{
    // decode reads each of these keys, so keep the names in step with it.
    return {QStringLiteral("DateCreated"), QStringLiteral("SortName"), QStringLiteral("Tags"), QStringLiteral("MediaSources"),
            QStringLiteral("Genres")};
}

} // namespace sorvel::client
