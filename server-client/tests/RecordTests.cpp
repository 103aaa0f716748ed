// Strict decoding of the server's records and the application's own stored forms.
#include "server-client/AlbumItem.h"
#include "server-client/ClientErrors.h"
#include "server-client/Credentials.h"
#include "server-client/ItemQuery.h"
#include "server-client/JellyfinItem.h"
#include "server-client/LibraryRecords.h"
#include "server-client/QuickConnectStatus.h"
#include "server-client/ServerRecords.h"
#include "server-client/TrackItem.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace sorvel::client;
using Kind = DecodingError::Kind;

namespace {

// The check on the parse error does not stop the test: a broken literal is reported and an empty
// object is returned. A literal that is valid JSON but not an object also gives an empty object,
// without a report.
QJsonObject obj(const char* text)
{
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(QByteArray{text}, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

// Runs the callable and compares both the kind and the path of the DecodingError it throws. The
// path goes from the outermost key inwards, with array positions as decimal text counted from
// zero, such as Items, 2, UserData. Other exception types pass through and fail the test.
template <class Decode>
void expectFailure(Decode&& decode, Kind kind, const QStringList& path)
{
    try {
        decode();
        ADD_FAILURE() << "decoded although it should fail at " << path.join('.').toStdString();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), kind) << e.what();
        EXPECT_EQ(e.codingPath(), path) << e.what();
    }
}

// Tests copy this and add, replace or remove single keys, so it has to stay decodable by itself.
// The fraction in the date matters: the same time without one is refused, as the "no fraction"
// case shows.
constexpr const char* kMinimalTrack = R"({"Id":"t1","UserData":{"PlayCount":0,"IsFavorite":false},
    "DateCreated":"2024-05-01T12:30:05.0000000Z"})";

QJsonObject minimalTrack() { return obj(kMinimalTrack); }

// Unlike a track, an album must bring ImageTags, ArtistItems and Genres even when they are empty,
// which is why they appear here with nothing in them.
QJsonObject minimalAlbum()
{
    return obj(R"({"Id":"a1","ImageTags":{},"ArtistItems":[],"Genres":[],
        "UserData":{"PlayCount":3,"IsFavorite":true},"DateCreated":"2024-05-01T12:30:05.25Z"})");
}

} // namespace

TEST(JsonReader, NamesTheFailureAndItsPath)
{
    // Each member stands for one way to fail: a key that is absent is KeyNotFound, a null is
    // ValueNotFound, text where a number is wanted is TypeMismatch, and 1.5 read as an integer is
    // DataCorrupted, since its type is right but its value does not fit.
    const JsonReader reader{obj(R"({"a":null,"b":"x","c":{"d":[1,{"e":"y"}]},"f":1.5})")};
    expectFailure([&] { reader.string("missing"); }, Kind::KeyNotFound, {"missing"});
    expectFailure([&] { reader.string("a"); }, Kind::ValueNotFound, {"a"});
    expectFailure([&] { reader.int64("b"); }, Kind::TypeMismatch, {"b"});
    expectFailure([&] { reader.optionalInt64("b"); }, Kind::TypeMismatch, {"b"}); // optional, still typed
    expectFailure([&] { reader.int64("f"); }, Kind::DataCorrupted, {"f"});
    // The path is put together across the nested callbacks. The first element of "d" is the number
    // 1 and not an object, so the failure belongs to position 0 and the path ends there, without
    // "e".
    expectFailure(
        [&] {
            reader.object("c", [](const JsonReader& c) { return c.array("d", [](const JsonReader& e) { return e.string("e"); }); });
        },
        Kind::TypeMismatch, {"c", "d", "0"});
    // The optional readers treat null and a missing key alike; a value of the wrong type still
    // throws, as checked above.
    EXPECT_EQ(reader.optionalString("a"), std::nullopt);
    EXPECT_EQ(reader.optionalString("missing"), std::nullopt);
    expectFailure([] { JsonReader::parse("not json"); }, Kind::DataCorrupted, {});
    expectFailure([] { JsonReader::parse("[]"); }, Kind::TypeMismatch, {});
    try {
        reader.int64("b");
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.codingPathText(), QStringLiteral("b"));
    }
}

TEST(TrackItem, MinimalTrackTakesTheDefaults)
{
    const TrackItem track = TrackItem::fromJson(minimalTrack());
    EXPECT_EQ(track.id, QStringLiteral("t1"));
    EXPECT_EQ(track.name, std::nullopt);
    EXPECT_EQ(track.track, std::nullopt);
    // The default is for a missing key. A ParentIndexNumber of 0 sent by the server is kept as 0,
    // which the full track below checks.
    EXPECT_EQ(track.discNumber, 1);
    EXPECT_EQ(track.duration, 0);
    EXPECT_TRUE(track.artists.isEmpty() && track.tags.isEmpty() && track.genres.isEmpty());
    EXPECT_TRUE(track.mediaSources.empty());
    EXPECT_TRUE(track.imageTags.isEmpty());
    EXPECT_EQ(track.blurhash, std::nullopt);
    EXPECT_EQ(track.normalizationGain, std::nullopt);
    EXPECT_EQ(track.hasLyrics, std::nullopt);
    // The placeholder lives in displayName alone; name itself stays empty, so code can still tell
    // that the server sent none. Missing artists give an empty text here, whereas an album falls
    // back to "Untitled artist".
    EXPECT_EQ(track.displayName, QStringLiteral("Untitled track"));
    EXPECT_EQ(track.displayArtists, QString{});
    EXPECT_EQ(track.displayAlbum, QStringLiteral("Untitled album"));
    EXPECT_EQ(track.dateAdded, QDateTime(QDate{2024, 5, 1}, QTime{12, 30, 5}, Qt::UTC));
}

TEST(TrackItem, FullTrack)
{
    // Name is null here and not missing, and must lead to the same placeholder. The unknown key
    // Extra must not disturb the decoding.
    const TrackItem track = TrackItem::fromJson(obj(R"({"Id":"t1","Name":null,"SortName":"s","Artists":["A","B"],
        "RunTimeTicks":35000000,"AlbumId":"a1","IndexNumber":4,"ParentIndexNumber":0,
        "ImageTags":{"Backdrop":"b","Primary":"own"},"ImageBlurHashes":{"Primary":{"albumtag":"HA","own":"HO"}},
        "UserData":{"PlayCount":7,"IsFavorite":true},"Tags":["x"],"Genres":["Rock"],"NormalizationGain":-6.5,
        "MediaSources":[{"Container":"flac","Bitrate":900000,
            "MediaStreams":[{"Codec":"mjpeg","Type":"EmbeddedImage"},{"Codec":"flac","Type":"Audio"}]}],
        "DateCreated":"2024-05-01T12:30:05.1234567Z","Extra":{"ignored":true}})"));
    EXPECT_EQ(track.displayName, QStringLiteral("Untitled track"));
    EXPECT_EQ(track.displayArtists, QStringLiteral("A, B"));
    EXPECT_EQ(track.displayAlbum, QStringLiteral("Untitled album")); // AlbumId without Album
    EXPECT_EQ(track.discNumber, 0);
    EXPECT_EQ(track.track, 4);
    // A second has 10,000,000 ticks, so 35,000,000 ticks are 3.5 seconds, and the fraction is cut
    // off, not rounded. The duration field keeps the exact ticks.
    EXPECT_EQ(track.durationInSeconds(), 3);
    EXPECT_EQ(track.duration, 35000000);
    // This tag is also the key into the hash map. "albumtag" sorts before "own", so a lookup that
    // simply took the first entry would return HA and fail the next check.
    EXPECT_EQ(track.primaryImageTag(), QStringLiteral("own"));
    EXPECT_EQ(track.primaryBlurhash(), QStringLiteral("HO")); // its own image's hash, not the album's
    EXPECT_EQ(track.normalizationGain, -6.5f);
    EXPECT_EQ(track.codec(), QStringLiteral("flac")); // the audio stream, not the cover art
    EXPECT_EQ(track.container(), QStringLiteral("flac"));
    EXPECT_EQ(track.bitrate(), 900000);
    EXPECT_EQ(track.userData, (UserData{7, true}));
    // One tick short of a second: rounding to the nearest would give 1, cutting off gives 0.
    EXPECT_EQ(TrackItem::fromJson(obj(R"({"Id":"t","RunTimeTicks":9999999,"UserData":{"PlayCount":0,"IsFavorite":false},
        "DateCreated":"2024-05-01T12:30:05.1Z"})"))
                  .durationInSeconds(),
              0);
}

TEST(TrackItem, HasLyricsIsKeptOnlyWhereTheServerSaysIt)
{
    // Absent or null: the track does not say, and its lyrics are asked for as before.
    const struct {
        const char* value; // none: the key is left out
        std::optional<bool> hasLyrics;
    } cases[] = {{"true", true}, {"false", false}, {"null", std::nullopt}, {nullptr, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "absent");
        QJsonObject object = minimalTrack();
        // The value is wrapped in an array and taken out again because QJsonDocument holds an
        // array or an object at its top, not a bare true or null. The text "null" thus stores a
        // real JSON null, which differs from leaving the key out.
        if (c.value)
            object["HasLyrics"] = QJsonDocument::fromJson(QByteArray{"["} + c.value + "]").array().at(0);
        EXPECT_EQ(TrackItem::fromJson(object).hasLyrics, c.hasLyrics);
    }
}

TEST(TrackItem, SourceWithoutContainerStillDecodes)
{
    QJsonObject object = minimalTrack();
    // MediaStreams is present because a source without it is refused; Container, Bitrate and the
    // stream's Codec are left out. The audio stream is there, yet codec() has nothing to return.
    object["MediaSources"] = QJsonArray{obj(R"({"MediaStreams":[{"Type":"Audio"}]})")};
    const TrackItem track = TrackItem::fromJson(object);
    ASSERT_EQ(track.mediaSources.size(), 1u);
    EXPECT_EQ(track.container(), std::nullopt);
    EXPECT_EQ(track.codec(), std::nullopt);
    const QJsonObject encoded = track.mediaSources[0].toJson();
    // Encoding leaves an unset member out instead of writing null, so a stream with nothing set
    // becomes an empty object.
    EXPECT_FALSE(encoded.contains("Bitrate"));
    EXPECT_FALSE(encoded.contains("Container"));
    EXPECT_EQ(TrackItem::MediaStream{}.toJson(), QJsonObject{});
}

TEST(TrackItem, FailuresNameTheKey)
{
    // One row changes one key of the minimal track: value is JSON text to store under the key, or
    // a null pointer to remove the key. The path is where the decoder must report the failure,
    // which can lie deeper than the key that was changed.
    struct Case {
        const char* name;
        const char* key;
        const char* value;
        Kind kind;
        QStringList path;
    };
    const Case cases[] = {
        {"no user data", "UserData", nullptr, Kind::KeyNotFound, {"UserData"}},
        {"no play count", "UserData", R"({"IsFavorite":true})", Kind::KeyNotFound, {"UserData", "PlayCount"}},
        {"string run time", "RunTimeTicks", R"("5")", Kind::TypeMismatch, {"RunTimeTicks"}},
        {"source without streams",
         "MediaSources",
         R"([{"Container":"mp3"}])",
         Kind::KeyNotFound,
         {"MediaSources", "0", "MediaStreams"}},
        {"blurhash as text", "ImageBlurHashes", R"({"Primary":"x"})", Kind::TypeMismatch, {"ImageBlurHashes", "Primary"}},
        {"lyrics flag as text", "HasLyrics", R"("true")", Kind::TypeMismatch, {"HasLyrics"}},
        {"id in lower case", "Id", nullptr, Kind::KeyNotFound, {"Id"}},
        {"no fraction", "DateCreated", R"("2024-05-01T12:30:05Z")", Kind::DataCorrupted, {"DateCreated"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject object = minimalTrack();
        // This row is picked out by its name because it moves the value to another key instead of
        // removing it. Renaming the row without changing this line would turn it into a plain
        // removal, and the test would still pass without checking that key names are
        // case-sensitive.
        if (std::string_view{c.name} == "id in lower case")
            object["id"] = object.take("Id");
        else if (c.value)
            object[c.key] = QJsonDocument::fromJson(QByteArray{"["} + c.value + "]").array().at(0);
        else
            object.remove(c.key);
        expectFailure([&] { TrackItem::fromJson(object); }, c.kind, c.path);
    }
    // The message quotes the text that could not be read and the track's id, so a bad record can
    // be found in a large listing.
    QJsonObject badDate = minimalTrack();
    badDate["DateCreated"] = "2024-05-01";
    try {
        TrackItem::fromJson(badDate);
        ADD_FAILURE();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Invalid date format, \"2024-05-01\", Track.ID=t1"));
    }
}

TEST(AlbumItem, MinimalAndFullAlbums)
{
    // The optional members stay unset while the display functions supply placeholders. An album
    // without artists has no artistId(), so callers have to handle nullopt.
    const AlbumItem bare = AlbumItem::fromJson(minimalAlbum());
    EXPECT_EQ(bare.displayName(), QStringLiteral("Untitled album"));
    EXPECT_EQ(bare.displayAlbumArtist(), QStringLiteral("Untitled artist"));
    EXPECT_EQ(bare.primaryImageTag(), std::nullopt);
    EXPECT_EQ(bare.primaryBlurhash(), std::nullopt);
    EXPECT_EQ(bare.artistId(), std::nullopt);
    EXPECT_TRUE(bare.albumArtists.empty());
    EXPECT_EQ(bare.premiereDate, std::nullopt);
    EXPECT_EQ(bare.userData, (UserData{3, true}));

    QJsonObject object = minimalAlbum();
    object["ProductionYear"] = 2001;
    // A null premiere date counts as none and the album still decodes; the next test shows that an
    // unreadable text does not get the same leniency.
    object["PremiereDate"] = QJsonValue::Null;
    object["ImageTags"] = obj(R"({"Primary":"t1","Backdrop":"t2"})");
    // Two artists, so that the order matters: artistId() has to give 7, the first of ArtistItems.
    // The id 1 under AlbumArtists is a separate list and must not be chosen.
    object["ArtistItems"] = QJsonDocument::fromJson(R"([{"Id":"7","Name":"S"},{"Id":"8","Name":"T"}])").array();
    object["AlbumArtists"] = QJsonDocument::fromJson(R"([{"Name":"X","Id":"1"}])").array();
    const AlbumItem album = AlbumItem::fromJson(object);
    EXPECT_EQ(album.releaseYear, 2001);
    EXPECT_EQ(album.primaryImageTag(), QStringLiteral("t1"));
    EXPECT_EQ(album.artistId(), QStringLiteral("7"));
    ASSERT_EQ(album.albumArtists.size(), 1u);
    EXPECT_EQ(album.albumArtists[0].id, QStringLiteral("1"));
    EXPECT_EQ(album.albumArtists[0].name, QStringLiteral("X"));
    // An album artist that comes without ImageTags keeps them unset, which differs from an empty
    // map.
    EXPECT_EQ(album.albumArtists[0].imageTags, std::nullopt);
    EXPECT_EQ(album.albumArtists[0].dateAdded, std::nullopt);
}

TEST(AlbumItem, RequiredKeysAndDates)
{
    // Genres, ImageTags and ArtistItems may be empty but not absent. Removing one key at a time
    // shows that each is required by itself, with its own name in the path.
    for (const char* key : {"ImageTags", "ArtistItems", "UserData", "Genres", "DateCreated"}) {
        SCOPED_TRACE(key);
        QJsonObject object = minimalAlbum();
        object.remove(key);
        expectFailure([&] { AlbumItem::fromJson(object); }, Kind::KeyNotFound, {key});
    }
    QJsonObject premiere = minimalAlbum();
    // The premiere date may be missing, but once it is there it has to be readable, or the whole
    // album is refused. The two date messages differ in wording, so a reader can tell which field
    // was wrong.
    premiere["PremiereDate"] = "2001";
    try {
        AlbumItem::fromJson(premiere);
        ADD_FAILURE();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.codingPath(), QStringList{"PremiereDate"});
        EXPECT_EQ(e.description(), QStringLiteral("Invalid premiere date format, \"2001\", Album.ID=a1"));
    }
    QJsonObject added = minimalAlbum();
    added["DateCreated"] = "soon";
    try {
        AlbumItem::fromJson(added);
        ADD_FAILURE();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Invalid added date format, \"soon\", Album.ID=a1"));
    }
    QJsonObject year = minimalAlbum();
    // This is 2^32, a whole number that a qint64 could hold. Cutting it to 32 bits would quietly
    // give the year 0, so the decoder has to check the range and refuse it.
    year["ProductionYear"] = 4294967296.0;
    expectFailure([&] { AlbumItem::fromJson(year); }, Kind::DataCorrupted, {"ProductionYear"});
}

TEST(ArtistItem, OptionalEverythingAndRepairedDate)
{
    // An artist's unreadable date becomes an unset dateAdded, where a track or an album with such
    // a date is refused. The first backdrop tag, b1, is the key to its hash, HB.
    const ArtistItem artist = ArtistItem::fromJson(obj(R"({"Id":"r1","DateCreated":"yesterday",
        "BackdropImageTags":["b1","b2"],"ImageBlurHashes":{"Backdrop":{"b1":"HB"}}})"));
    EXPECT_EQ(artist.dateAdded, std::nullopt);
    EXPECT_EQ(artist.imageTags, std::nullopt);
    EXPECT_EQ(artist.primaryImageTag(), std::nullopt);
    EXPECT_EQ(artist.backdropImageTag(), QStringLiteral("b1"));
    EXPECT_EQ(artist.primaryBlurhash(), std::nullopt);
    EXPECT_EQ(artist.backdropBlurhash(), QStringLiteral("HB"));
    EXPECT_EQ(artist.displayName(), QStringLiteral("Untitled artist"));
    // An empty ImageTags object stays an empty map, while the missing key above gave nullopt. The
    // constructor that takes the parts directly also starts with an empty map.
    const ArtistItem emptyTags = ArtistItem::fromJson(obj(R"({"Id":"r1","ImageTags":{}})"));
    EXPECT_EQ(emptyTags.imageTags, StringMap{});
    EXPECT_EQ(ArtistItem::fromJson(obj(R"({"Id":"r","DateCreated":"2024-05-01T12:30:05.0Z"})")).dateAdded,
              QDateTime(QDate{2024, 5, 1}, QTime{12, 30, 5}, Qt::UTC));
    EXPECT_EQ(ArtistItem(QStringLiteral("r"), std::nullopt, std::nullopt).imageTags, StringMap{});
}

TEST(Blurhash, MapsAndImageTypes)
{
    // Hashes for image types other than Primary and Backdrop are passed over without an error.
    const Blurhash onlyOthers = Blurhash::decode(JsonReader{obj(R"({"Thumb":{"t":"x"},"Logo":{"l":"y"}})")});
    EXPECT_EQ(onlyOthers.primary, std::nullopt);
    EXPECT_EQ(onlyOthers.backdrop, std::nullopt);
    const Blurhash emptyPrimary = Blurhash::decode(JsonReader{obj(R"({"Primary":{}})")});
    EXPECT_EQ(emptyPrimary.primary, StringMap{});
    // A map that is present but empty has no hash to pick, so the result is nullopt and must not
    // come from reading a first entry that is not there.
    EXPECT_EQ(Blurhash::pick(emptyPrimary.primary, std::nullopt), std::nullopt);
    Blurhash a = Blurhash::decode(JsonReader{obj(R"({"Primary":{"t":"h"}})")});
    Blurhash b = a;
    EXPECT_EQ(a, b);
    // Equality tells an empty map from an unset one, so this assignment alone makes the two
    // differ.
    b.backdrop = StringMap{};
    EXPECT_NE(a, b);
    EXPECT_EQ(imageTypeFromRaw(QStringLiteral("BoxRear")), ImageType::BoxRear);
    EXPECT_EQ(imageTypeFromRaw(QStringLiteral("Screenshot")), ImageType::Screenshot);
    // The raw names are matched with their exact case.
    EXPECT_EQ(imageTypeFromRaw(QStringLiteral("primary")), std::nullopt);
    EXPECT_EQ(imageTypeFromRaw(QStringLiteral("PRIMARY")), std::nullopt);
}

TEST(Items, PagesDecodeWholeOrNotAtAll)
{
    const auto empty = Items<TrackItem>::decode(JsonReader{obj(R"({"Items":[],"TotalRecordCount":0,"StartIndex":0})")});
    EXPECT_TRUE(empty.items.empty());
    // Even an empty page has to state its StartIndex.
    expectFailure([&] { Items<TrackItem>::decode(JsonReader{obj(R"({"Items":[],"TotalRecordCount":0})")}); }, Kind::KeyNotFound,
                  {"StartIndex"});
    QJsonObject third = minimalTrack();
    third.remove("UserData");
    // Two good tracks before the broken one do not save the page: the decoder throws instead of
    // returning a shorter list. The 2 in the path is the position counted from zero, so it points
    // at the third track.
    const QJsonObject page{{"Items", QJsonArray{minimalTrack(), minimalTrack(), third}}, {"TotalRecordCount", 3}, {"StartIndex", 0}};
    expectFailure([&] { Items<TrackItem>::decode(JsonReader{page}); }, Kind::KeyNotFound, {"Items", "2", "UserData"});
}

TEST(JellyfinItem, ChoosesByType)
{
    QJsonObject album = minimalAlbum();
    album["Type"] = "MusicAlbum";
    const JellyfinItem albumItem = JellyfinItem::decode(JsonReader{album});
    ASSERT_NE(albumItem.album(), nullptr);
    EXPECT_EQ(albumItem.itemId(), QStringLiteral("a1"));
    EXPECT_EQ(albumItem.dateAdded(), albumItem.album()->dateAdded);

    QJsonObject track = minimalTrack();
    track["Type"] = "Audio";
    EXPECT_NE(JellyfinItem::decode(JsonReader{track}).track(), nullptr);

    // The Type text alone selects the decoder. A track labelled as an album goes to the album
    // decoder, which then misses ImageTags; there is no second attempt as a track.
    QJsonObject trackAsAlbum = minimalTrack();
    trackAsAlbum["Type"] = "MusicAlbum";
    expectFailure([&] { JellyfinItem::decode(JsonReader{trackAsAlbum}); }, Kind::KeyNotFound, {"ImageTags"});
    expectFailure([&] { JellyfinItem::decode(JsonReader{minimalTrack()}); }, Kind::KeyNotFound, {"Type"});

    QJsonObject playlist = minimalTrack();
    playlist["Type"] = "Playlist";
    // The unhandled entry lies between two good ones, so a page is refused for one unknown type
    // and not just trimmed. The error carries the type's text, which is checked here in place of a
    // kind and path.
    const QJsonObject page{{"Items", QJsonArray{track, playlist, track}}, {"TotalRecordCount", 3}, {"StartIndex", 0}};
    try {
        Items<JellyfinItem>::decode(JsonReader{page});
        ADD_FAILURE();
    } catch (const UnhandledTypeError& e) {
        EXPECT_EQ(e.type(), QStringLiteral("Playlist"));
    }
    QJsonObject lower = minimalTrack();
    lower["Type"] = "audio";
    EXPECT_THROW(JellyfinItem::decode(JsonReader{lower}), UnhandledTypeError);
    // The order counts: the paging tests expect these lists in the query joined by commas in
    // exactly this order.
    EXPECT_EQ(JellyfinItem::includeItemTypes(), (QStringList{"Audio", "MusicAlbum"}));
    EXPECT_EQ(JellyfinItem::fields(), (QStringList{"DateCreated", "SortName", "Tags", "MediaSources", "Genres"}));
}

TEST(LibraryRecords, ViewsKeepOnlyMusicFolders)
{
    // Seven entries, of which one is kept. The others fall out for another type, no type, "Music"
    // in the wrong case, a missing SortName, or not being an object. Unlike pages of tracks, a bad
    // entry is skipped here and does not throw.
    const auto views = CollectionItems::decode(JsonReader{obj(R"({"Items":[
        {"Id":"1","Name":"Music","SortName":"music","CollectionType":"music"},
        {"Id":"2","Name":"Films","SortName":"films","CollectionType":"movies"},
        {"Id":"3","Name":"Mixed","SortName":"mixed"},
        {"Id":"4","Name":"Caps","SortName":"caps","CollectionType":"Music"},
        {"Id":"5","Name":"NoSort","CollectionType":"music"},
        "text", null],
        "TotalRecordCount":7,"StartIndex":0})")});
    ASSERT_EQ(views.items.size(), 1u);
    EXPECT_EQ(views.items[0].id, QStringLiteral("1"));
    // The total is the server's own number and is not lowered to the one folder kept, so it cannot
    // be used as the size of items.
    EXPECT_EQ(views.totalRecordCount, 7);
    // The leniency covers the entries only; the members around them are still required.
    expectFailure([] { CollectionItems::decode(JsonReader{obj(R"({"TotalRecordCount":0,"StartIndex":0})")}); }, Kind::KeyNotFound,
                  {"Items"});
    expectFailure([] { CollectionItems::decode(JsonReader{obj(R"({"Items":[],"TotalRecordCount":0})")}); }, Kind::KeyNotFound,
                  {"StartIndex"});
}

TEST(LibraryRecords, BoxsetsPlaylistsAndIds)
{
    const BoxsetItem box = BoxsetItem::decode(JsonReader{obj(R"({"Id":"b","MediaType":"Unknown"})")});
    EXPECT_EQ(box.displayName(), QStringLiteral("Untitled collection"));
    // A media type other than audio keeps its text, so it can be compared and shown later.
    EXPECT_EQ(box.mediaType, MediaType::unknown(QStringLiteral("Unknown")));
    expectFailure([] { BoxsetItem::decode(JsonReader{obj(R"({"Id":"b"})")}); }, Kind::KeyNotFound, {"MediaType"});
    EXPECT_TRUE(MediaType::decode(JsonReader{obj(R"({"M":"Audio"})")}, "M").isAudio());
    EXPECT_EQ(MediaType::decode(JsonReader{obj(R"({"M":"Video"})")}, "M").text(), QStringLiteral("Video"));
    // Equality looks at the kind of value and not only at its text: an unknown type spelled
    // "Audio" is still not the audio type. Decoding the text "Audio" gives the real one, as
    // isAudio() shows above.
    EXPECT_NE(MediaType::unknown(QStringLiteral("Audio")), MediaType::audio());

    // An unreadable date is dropped as for an artist, but SortName and ImageTags have to be
    // present, as the failures below show.
    const Playlist playlist = Playlist::decode(JsonReader{obj(R"({"Id":"p","SortName":"p","ImageTags":{},"DateCreated":"nope"})")});
    EXPECT_EQ(playlist.displayName(), QStringLiteral("Untitled playlist"));
    EXPECT_EQ(playlist.dateAdded, std::nullopt);
    EXPECT_EQ(playlist.primaryBlurhash(), std::nullopt);
    // The image tag "t" has no hash of its own; the map holds one only under "other". The playlist
    // then takes that hash instead of none.
    const Playlist withArt = Playlist::decode(
        JsonReader{obj(R"({"Id":"p","SortName":"p","ImageTags":{"Primary":"t"},"ImageBlurHashes":{"Primary":{"other":"H"}}})")});
    EXPECT_EQ(withArt.primaryImageTag(), QStringLiteral("t"));
    EXPECT_EQ(withArt.primaryBlurhash(), QStringLiteral("H"));
    expectFailure([] { Playlist::decode(JsonReader{obj(R"({"Id":"p","ImageTags":{}})")}); }, Kind::KeyNotFound, {"SortName"});
    expectFailure([] { Playlist::decode(JsonReader{obj(R"({"Id":"p","SortName":"s"})")}); }, Kind::KeyNotFound, {"ImageTags"});

    const auto entry = PlaylistItemItem::decode(JsonReader{obj(R"({"Id":"t","PlaylistItemId":"e"})")});
    // The id is that of the entry in the playlist, "e", and not "t" from the Id key. Code that
    // needs the latter must not use itemId().
    EXPECT_EQ(entry.itemId(), QStringLiteral("e"));
    expectFailure([] { PlaylistItemItem::decode(JsonReader{obj(R"({"Id":"t"})")}); }, Kind::KeyNotFound, {"PlaylistItemId"});

    // Both sides are QJsonObjects, so the comparison covers the exact set of keys and their values
    // but not the order in which they are written.
    const QJsonObject payload =
        Playlist::CreatePayload{QStringLiteral("Road trip"), QStringLiteral("u1"), MediaType::audio(), false}.toJson();
    EXPECT_EQ(payload, obj(R"({"Name":"Road trip","UserId":"u1","MediaType":"Audio","IsPublic":false})"));
    EXPECT_EQ(IdResponse::decode(JsonReader{obj(R"({"Id":"abc"})")}).id, QStringLiteral("abc"));
    expectFailure([] { IdResponse::decode(JsonReader{obj("{}")}); }, Kind::KeyNotFound, {"Id"});
}

TEST(ServerRecords, InfoUserAndPolicy)
{
    const auto info = SystemInfoPublicResponse::decode(
        JsonReader{obj(R"({"Id":"s","LocalAddress":"http://10.0.0.2:8096","ServerName":"Home","Version":"10.9.11"})")});
    // The version text is split into numbers, so 10.9.11 can be compared part by part; as text,
    // "10.9" would sort after "10.11".
    EXPECT_EQ(info.version(), (ClientVersion{10, 9, 11}));
    expectFailure([] { SystemInfoPublicResponse::decode(JsonReader{obj(R"({"Id":"s","ServerName":"H","Version":"1"})")}); },
                  Kind::KeyNotFound, {"LocalAddress"});
    const User user = User::decode(
        JsonReader{obj(R"({"Id":"u","Name":"n","Policy":{"IsAdministrator":false,"EnableAudioPlaybackTranscoding":true}})")});
    // A policy without the collection setting decodes and denies it, whereas the transcoding
    // setting has no default and its absence fails with the nested path.
    EXPECT_FALSE(user.policy.enableCollectionManagement);
    EXPECT_TRUE(user.policy.enableAudioPlaybackTranscoding);
    expectFailure([] { User::decode(JsonReader{obj(R"({"Id":"u","Name":"n","Policy":{"IsAdministrator":true}})")}); },
                  Kind::KeyNotFound, {"Policy", "EnableAudioPlaybackTranscoding"});
}

TEST(ServerRecords, LyricsRoundTrip)
{
    // The four lines cover a start of 0, a later start, no Start and a null Start. The first must
    // stay distinct from the last two: 0 is a real time, while the others are unset.
    const auto lyrics = TrackLyricsItem::fromJson(obj(R"({"Metadata":{"IsSynced":true},"Lyrics":[
        {"Text":"intro","Start":0},{"Text":"middle","Start":125000000},{"Text":"untimed"},{"Text":"","Start":null}]})"));
    ASSERT_EQ(lyrics.lyrics.size(), 4u);
    EXPECT_EQ(lyrics.lyrics[0].start, 0);
    // 125,000,000 ticks divided by 10,000,000 per second gives 12.5; the cast to double keeps the
    // half second.
    EXPECT_EQ(double(*lyrics.lyrics[1].start) / kTicksPerSecond, 12.5);
    EXPECT_EQ(lyrics.lyrics[2].start, std::nullopt);
    EXPECT_EQ(lyrics.lyrics[3].start, std::nullopt);
    const QJsonObject encoded = lyrics.toJson();
    // Metadata is not carried through, so the encoded form is smaller than the reply. The unset
    // start is left out and not written as 0, or an untimed line would come back timed at the
    // beginning.
    EXPECT_FALSE(encoded.contains("Metadata"));
    EXPECT_FALSE(encoded["Lyrics"].toArray()[2].toObject().contains("Start"));
    const auto again = TrackLyricsItem::fromJson(encoded);
    ASSERT_EQ(again.lyrics.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(again.lyrics[i].text, lyrics.lyrics[i].text);
        EXPECT_EQ(again.lyrics[i].start, lyrics.lyrics[i].start);
    }
    EXPECT_EQ(TrackLyricsItem::fromJson(obj(R"({"Lyrics":[]})")).toJson(), obj(R"({"Lyrics":[]})"));
    expectFailure([] { TrackLyricsItem::fromJson(obj(R"({"Lyrics":[{"Start":1}]})")); }, Kind::KeyNotFound, {"Lyrics", "0", "Text"});
    // Ticks are whole numbers: 1.5 is a number, so the failure is about its value and not its
    // type.
    expectFailure([] { TrackLyricsItem::fromJson(obj(R"({"Lyrics":[{"Text":"a","Start":1.5}]})")); }, Kind::DataCorrupted,
                  {"Lyrics", "0", "Start"});
}

TEST(ServerRecords, PlayStateEncodingAndEvents)
{
    const QUuid session{QStringLiteral("{6f1e2c3a-0b4d-4e5f-8a9b-0c1d2e3f4a5b}")};
    const PlayState state = PlayState::make(QStringLiteral("t1"), session, true, false, 0, 50000000, 0.0f);
    const QJsonObject encoded = state.toJson();
    EXPECT_EQ(encoded["EventName"].toString(), QStringLiteral("timeupdate"));
    // The id goes out in upper case and without braces, while QUuid's own default text is in lower
    // case with braces.
    EXPECT_EQ(encoded["PlaySessionId"].toString(), QStringLiteral("6F1E2C3A-0B4D-4E5F-8A9B-0C1D2E3F4A5B"));
    EXPECT_EQ(encoded.size(), 8);

    QJsonObject seek = encoded;
    seek["EventName"] = "";
    EXPECT_EQ(PlayState::decode(JsonReader{seek}).eventName, PlayState::EventName::Seek);
    // A state without an event is valid, and the key stays absent when it is encoded again.
    QJsonObject none = encoded;
    none.remove("EventName");
    const PlayState noEvent = PlayState::decode(JsonReader{none});
    EXPECT_EQ(noEvent.eventName, std::nullopt);
    EXPECT_FALSE(noEvent.toJson().contains("EventName"));
    EXPECT_EQ(noEvent.positionTicks, 50000000u);
    // The name of the enum value is not its text: Play is written "unpause", so "play" is refused
    // when decoding.
    QJsonObject play = encoded;
    play["EventName"] = "play";
    expectFailure([&] { PlayState::decode(JsonReader{play}); }, Kind::DataCorrupted, {"EventName"});
    EXPECT_EQ(eventNameFromText(QStringLiteral("unpause")), PlayState::EventName::Play);
}

TEST(Credentials, StoredFormRoundTrips)
{
    // This form uses keys that begin in lower case, unlike the server's records. The same three
    // keys with capitals are refused further down, so renaming a key here would make credentials
    // already stored unreadable.
    const Credentials credentials{QStringLiteral("tok"), QUrl{"https://music.example/jellyfin"}, QStringLiteral("u1")};
    const Credentials again = Credentials::fromJson(credentials.toJson());
    EXPECT_EQ(again.accessToken, credentials.accessToken);
    EXPECT_EQ(again.userId, credentials.userId);
    EXPECT_EQ(again.serverUrl.toString(), QStringLiteral("https://music.example/jellyfin"));
    EXPECT_EQ(again.id(), QStringLiteral("u1"));

    // The escaped slashes are ordinary JSON and read back as plain ones. The unknown key is
    // ignored on reading and therefore lost on writing.
    const auto withExtra = Credentials::fromJson(obj(R"({"accessToken":"t","serverUrl":"http:\/\/h:1","userId":"u","x":1})"));
    EXPECT_FALSE(withExtra.toJson().contains("x"));
    expectFailure([] { Credentials::fromJson(obj(R"({"AccessToken":"t","ServerUrl":"http://h","UserId":"u"})")); }, Kind::KeyNotFound,
                  {"accessToken"});
    expectFailure([] { Credentials::fromJson(obj(R"({"accessToken":"t","serverUrl":"","userId":"u"})")); }, Kind::DataCorrupted,
                  {"serverUrl"});
    expectFailure([] { Credentials::fromJson(obj(R"({"accessToken":"t","serverUrl":{},"userId":"u"})")); }, Kind::TypeMismatch,
                  {"serverUrl"});

    // The user in this sign-in reply has no Policy, and the reply still decodes. The server's
    // address is not taken from the reply either: the caller passes it in beside it.
    const auto reply =
        AuthenticateByNameResponse::decode(JsonReader{obj(R"({"ServerId":"s","AccessToken":"tok","User":{"Id":"u9","Name":"n"}})")});
    const Credentials signedIn{reply, QUrl{"http://h:8096"}};
    EXPECT_EQ(signedIn.accessToken, QStringLiteral("tok"));
    EXPECT_EQ(signedIn.userId, QStringLiteral("u9"));
}

TEST(QuickConnectStatus, AllMembersRequired)
{
    // The raw string needs the extra J in its delimiter because the version ends in (1) followed
    // by a quote, which would otherwise close the string early.
    const char* text = R"J({"Authenticated":false,"Secret":"S","Code":"123456","DeviceId":"d","DeviceName":"Linux",
        "AppName":"Sorvel","AppVersion":"0.1.0 (1)"})J";
    const auto status = QuickConnectStatus::decode(JsonReader{obj(text)});
    EXPECT_FALSE(status.authenticated);
    // Encoding and decoding again must give an equal value, so each member that equality compares
    // has to be written by toJson().
    EXPECT_EQ(QuickConnectStatus::decode(JsonReader{status.toJson()}), status);
    // Two separate decodes of the same text give the same id, so it follows from the content and
    // is not made anew for each object.
    EXPECT_EQ(status.id(), QuickConnectStatus::decode(JsonReader{obj(text)}).id());
    QJsonObject missing = obj(text);
    missing.remove("DeviceName");
    expectFailure([&] { QuickConnectStatus::decode(JsonReader{missing}); }, Kind::KeyNotFound, {"DeviceName"});
}
