// The small shared value types and their text and JSON forms.

#include "Sorvel/model/DragIdentifiers.h"
#include "Sorvel/model/DurationFormatStyle.h"
#include "Sorvel/model/EqualizerConfiguration.h"
#include "Sorvel/model/PlaybackQueueSnapshot.h"
#include "Sorvel/model/SpotlightIdentifier.h"
#include "Sorvel/model/StoreError.h"
#include "Sorvel/model/SyncType.h"
#include "Sorvel/model/ValueTypes.h"
#include "Sorvel/model/Version.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace sorvel::model;

namespace {

// Text that does not parse, or is not an object, comes out as an empty object. A typing mistake in
// a test's JSON would therefore reach the decoder as {}.
QJsonObject object(const char* text) { return QJsonDocument::fromJson(QByteArray{text}).object(); }
// QJsonObject keeps its keys sorted, so the text does not depend on the order of insertion and can
// be compared as a whole.
QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

TEST(VersionText, ParsesThreeNumbers)
{
    struct Case {
        const char* text;
        std::optional<Version> version;
    };
    // The results fit one rule: pieces that are empty or not whole numbers are dropped, and
    // exactly three must remain. "1.2.x.3" loses "x" and leaves 1, 2, 3; "1.2.3-beta" loses
    // "3-beta" and leaves only two, so there is no version. Signs and leading zeros are accepted.
    const Case cases[] = {
        {"1.4.2", Version{1, 4, 2}},   {"01.004.2", Version{1, 4, 2}}, {"+1.2.3", Version{1, 2, 3}},  {"-1.2.3", Version{-1, 2, 3}},
        {"1.2", std::nullopt},         {"1.2.3.4", std::nullopt},      {"1.2.x.3", Version{1, 2, 3}}, {"1.2.3-beta", std::nullopt},
        {".1.2.3.", Version{1, 2, 3}}, {"1..2.3", Version{1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Version::fromString(QString::fromLatin1(c.text)), c.version);
    }
}

TEST(VersionText, OrdersFieldByFieldAndRoundTripsJson)
{
    // Fields compare as numbers. As text, "1.10.0" would sort before "1.9.9".
    EXPECT_GT((Version{1, 10, 0}), (Version{1, 9, 9}));
    EXPECT_GT((Version{2, 0, 0}), (Version{1, 99, 99}));
    EXPECT_EQ((Version{1, 2, 3}), (Version{1, 2, 3}));
    EXPECT_FALSE((Version{1, 2, 3}) < (Version{1, 2, 3}));
    EXPECT_EQ((Version{1, 4, 2}).description(), QStringLiteral("1.4.2"));
    EXPECT_EQ(compact((Version{1, 4, 2}).toJson()), QStringLiteral(R"({"major":1,"minor":4,"patch":2})"));
    EXPECT_EQ(Version::fromJson(object(R"({"patch":2,"major":1,"minor":4})")), (Version{1, 4, 2}));
    // A number written as a string is refused, and the refusal is an empty result, not an
    // exception as with SyncType below.
    EXPECT_FALSE(Version::fromJson(object(R"({"major":1,"minor":"4","patch":2})")));
    EXPECT_EQ(Version::current().description(), QStringLiteral(SORVEL_TEST_VERSION));
}

TEST(SyncTypeJson, EncodesEachCaseAndDecodesStrictly)
{
    // A kind without progress is written with an empty object. One with progress puts it under
    // "_0", as the artists line shows.
    EXPECT_EQ(compact(SyncType{SyncType::Kind::Profile, {}}.toJson()), QStringLiteral(R"({"profile":{}})"));
    EXPECT_EQ(compact(SyncType{SyncType::Kind::Artists, ProgressState::indeterminate()}.toJson()),
              QStringLiteral(R"({"artists":{"_0":{"indeterminate":{}}}})"));
    // The casts rely on the kinds being numbered from 0 without gaps, with Collections last; a
    // kind added after it would not be tried here. The pairs (0, 0) and (7, 3) must come back
    // unchanged, so a first number above the second is not clamped.
    for (int kind = 0; kind <= int(SyncType::Kind::Collections); ++kind) {
        for (const auto& progress : {ProgressState::indeterminate(), ProgressState::counted(0, 0), ProgressState::counted(7, 3)}) {
            const SyncType value{SyncType::Kind(kind), progress};
            EXPECT_EQ(SyncType::fromJson(value.toJson()), value) << kind;
        }
    }

    struct Bad {
        const char* json;
        const char* message;
    };
    // A null message accepts any DecodingError, while the others must match word for word. The
    // failures are two kinds at once, no kind, a missing "_0", a value that is not an object, and
    // a determinate progress with only one of its numbers.
    const Bad bad[] = {
        {R"({"artists":{"_0":{"indeterminate":{}}},"albums":{"_0":{"indeterminate":{}}}})",
         "Invalid number of keys found, expected one."},
        {R"({})", "Invalid number of keys found, expected one."},
        {R"({"tracks":{}})", nullptr},
        {R"({"libraries":true})", nullptr},
        {R"({"tracks":{"_0":{"determinate":{"current":1}}}})", nullptr},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.json);
        try {
            SyncType::fromJson(object(b.json));
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& e) {
            if (b.message) {
                EXPECT_STREQ(e.what(), b.message);
            }
        }
    }
    // Only known kinds count towards the "expected one" rule, so "other" beside "artists" does no
    // harm. Likewise, what is inside the libraries object is ignored, though it has to be an
    // object.
    EXPECT_EQ(SyncType::fromJson(object(R"({"artists":{"_0":{"indeterminate":{}}},"other":1})")).kind, SyncType::Kind::Artists);
    EXPECT_EQ(SyncType::fromJson(object(R"({"libraries":{"x":1}})")).kind, SyncType::Kind::Libraries);

    // Each comparison changes one part only: the count, the kind, then the form of progress.
    // Equality that skipped one of them would fail here.
    const SyncType a{SyncType::Kind::Artists, ProgressState::counted(1, 2)};
    EXPECT_NE(a, (SyncType{SyncType::Kind::Artists, ProgressState::counted(2, 2)}));
    EXPECT_NE(a, (SyncType{SyncType::Kind::Albums, ProgressState::counted(1, 2)}));
    EXPECT_NE(a, (SyncType{SyncType::Kind::Artists, ProgressState::indeterminate()}));
}

TEST(Equalizer, JsonFormIsStrict)
{
    // Every float fits a JSON double exactly, so the round trip is compared without a tolerance.
    const EqualizerConfiguration config{false, {0.5f, 0, 0, 0, 0, -1.25f}};
    EXPECT_EQ(EqualizerConfiguration::fromJson(config.toJson()), config);
    EXPECT_EQ(compact(EqualizerConfiguration{}.toJson()),
              QStringLiteral(R"({"bypass":false,"setting":{"custom":{"_0":0,"_1":0,"_2":0,"_3":0,"_4":0,"_5":0}}})"));
    try {
        EqualizerConfiguration::fromJson(object(R"({"bypass":true,"setting":{}})"));
        ADD_FAILURE();
    } catch (const DecodingError& e) {
        EXPECT_STREQ(e.what(), "Invalid number of keys found, expected one.");
    }
    // Here too an unknown key beside "custom" is ignored. Inside "custom" all six values are
    // required: the next check leaves out "_5" and gets an exception, not a zero.
    EXPECT_NO_THROW(EqualizerConfiguration::fromJson(
        object(R"({"bypass":true,"setting":{"custom":{"_0":0,"_1":0,"_2":0,"_3":0,"_4":0,"_5":0},"other":{}}})")));
    EXPECT_THROW(
        EqualizerConfiguration::fromJson(object(R"({"bypass":true,"setting":{"custom":{"_0":0,"_1":0,"_2":0,"_3":0,"_4":0}}})")),
        DecodingError);
    // NaN differs from itself, and the configuration follows its floats in this. One that holds
    // NaN can therefore not be found again by equality.
    const EqualizerConfiguration notANumber{false, {std::nanf(""), 0, 0, 0, 0, 0}};
    EXPECT_NE(notANumber, notANumber);
    // -0.0 equals 0.0, so the two configurations are equal and must hash alike. A hash over the
    // raw bits would separate them and break lookups in a QHash.
    EXPECT_EQ(qHash(EqualizerConfiguration{false, {-0.0f, 0, 0, 0, 0, 0}}), qHash(EqualizerConfiguration{}));
}

TEST(Quality, RawValuesAndBitRates)
{
    // Raw values without a quality, such as 4 and -1, give none; they are not moved to the nearest
    // one.
    EXPECT_EQ(playbackQualityFromRaw(3), PlaybackQuality::Kbs128);
    EXPECT_FALSE(playbackQualityFromRaw(4));
    EXPECT_FALSE(playbackQualityFromRaw(-1));
    // Maximum has no bit rate at all, so callers must treat none as "no limit" and not as zero.
    EXPECT_FALSE(bitrate(PlaybackQuality::Maximum));
    EXPECT_EQ(bitrate(PlaybackQuality::Kbs256), 256000u);
    EXPECT_EQ(fromRaw<SortOrder>(QStringLiteral("playCount")), SortOrder::PlayCount);
    EXPECT_FALSE(fromRaw<AlbumsListOrder>(QStringLiteral("DateAdded")));
    EXPECT_EQ(toRaw(PlaylistsSortOrder::AlbumArtist), QStringLiteral("albumArtist"));
}

TEST(QueueSnapshot, StoresThePositionInAttosecondsExactly)
{
    PlaybackQueueSnapshot s;
    // 83.5 s is chosen to use both halves of the 128-bit count. The low half, 9713023705161793536,
    // is also above the largest signed 64-bit value, 9223372036854775807, so reading it as signed
    // would give a negative position.
    s.currentDuration = std::chrono::milliseconds{83'500};
    s.history = {QStringLiteral("x"), QStringLiteral("y")};
    s.upNext = QStringList{QStringLiteral("u")};
    s.upcoming = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    const QString text = s.toJsonText();
    // 83.5 s = 4 * 2^64 + 9713023705161793536 attoseconds.
    EXPECT_TRUE(text.contains(QLatin1String(R"("currentDuration":[4,9713023705161793536])"))) << text.toStdString();
    EXPECT_EQ(PlaybackQueueSnapshot::fromJsonText(text), s);

    // The high half comes first: [0, 3000000000000000000] is 3 * 10^18 attoseconds, or 3 s. A null
    // "upNext" and a missing one both read as none.
    const auto noUpNext = PlaybackQueueSnapshot::fromJsonText(
        QStringLiteral(R"({"currentDuration":[0,3000000000000000000],"history":[],"upNext":null,"upcoming":["a"]})"));
    EXPECT_FALSE(noUpNext.upNext);
    EXPECT_EQ(noUpNext.currentDuration, std::chrono::seconds{3});
    EXPECT_FALSE(
        PlaybackQueueSnapshot::fromJsonText(QStringLiteral(R"({"currentDuration":[0,0],"history":[],"upcoming":[]})")).upNext);
    // One entry of the wrong type rejects the whole snapshot; it is not skipped. The position is
    // required as well, as the next check shows, unlike "upNext".
    EXPECT_THROW(PlaybackQueueSnapshot::fromJsonText(QStringLiteral(R"({"currentDuration":[0,0],"history":[],"upcoming":[1]})")),
                 DecodingError);
    EXPECT_THROW(PlaybackQueueSnapshot::fromJsonText(QStringLiteral(R"({"history":[],"upcoming":[]})")), DecodingError);
}

TEST(DragPayload, IsAnObjectWithAStringId)
{
    EXPECT_EQ(AlbumId{QStringLiteral("abc")}.toJson(), QByteArray{R"({"id":"abc"})"});
    EXPECT_EQ(AlbumId::fromJson(R"({"id":"abc"})")->id, QStringLiteral("abc"));
    EXPECT_EQ(TrackId::fromJson(R"({"id":"t","extra":1})")->id, QStringLiteral("t"));
    EXPECT_FALSE(TrackId::fromJson(R"({"other":"t"})"));
    EXPECT_FALSE(AlbumId::fromJson(R"({"id":5})"));
    EXPECT_FALSE(AlbumId::fromJson("not json"));
    // Both payloads have the same JSON form, so only the content type tells a dragged album from a
    // dragged track.
    EXPECT_STREQ(AlbumId::kContentType, "dev.vanto.Sorvel.AlbumId");
    EXPECT_STREQ(TrackId::kContentType, "dev.vanto.Sorvel.TrackId");
}

TEST(SpotlightIds, ParseByKindAndPieceCount)
{
    using spotlight::DecodingError;
    using spotlight::SearchResult;
    using K = SearchResult::Kind;
    struct Good {
        const char* text;
        SearchResult result;
    };
    // Empty pieces between colons are kept. "album:" has an empty id, "track::a1" has an empty
    // track id but a second id, and the empty last piece of "track:t1:" reads as none.
    const Good good[] = {
        {"album:abc", {K::Album, QStringLiteral("abc"), std::nullopt}},
        {"artist:abc", {K::Artist, QStringLiteral("abc"), std::nullopt}},
        {"playlist:abc", {K::Playlist, QStringLiteral("abc"), std::nullopt}},
        {"album:", {K::Album, QString{}, std::nullopt}},
        {"track:t1", {K::Track, QStringLiteral("t1"), std::nullopt}},
        {"track:t1:", {K::Track, QStringLiteral("t1"), std::nullopt}},
        {"track:t1:a1", {K::Track, QStringLiteral("t1"), QStringLiteral("a1")}},
        {"track::a1", {K::Track, QString{}, QStringLiteral("a1")}},
    };
    for (const auto& g : good) {
        SCOPED_TRACE(g.text);
        EXPECT_EQ(SearchResult::fromUniqueIdentifier(QString::fromLatin1(g.text)), g.result);
    }
    struct Bad {
        const char* text;
        DecodingError error;
    };
    // The type is checked before the pieces are counted, so "genre:a:b:c:d" is an unknown type and
    // not too many components. A trailing colon counts as a piece: "artist:abc:" has three where
    // two are allowed. Types match exactly, including case and spaces.
    const Bad bad[] = {
        {"album", DecodingError{DecodingError::Kind::MissingComponents}},
        {"track", DecodingError{DecodingError::Kind::MissingComponents}},
        {"album:a:b", DecodingError{DecodingError::Kind::TooManyComponents}},
        {"artist:abc:", DecodingError{DecodingError::Kind::TooManyComponents}},
        {"track:t1:a1:", DecodingError{DecodingError::Kind::TooManyComponents}},
        {"Album:abc", DecodingError{DecodingError::Kind::UnknownType, QStringLiteral("Album")}},
        {" album:abc", DecodingError{DecodingError::Kind::UnknownType, QStringLiteral(" album")}},
        {"", DecodingError{DecodingError::Kind::UnknownType, QString{}}},
        {":abc", DecodingError{DecodingError::Kind::UnknownType, QString{}}},
        {"genre:a:b:c:d", DecodingError{DecodingError::Kind::UnknownType, QStringLiteral("genre")}},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        try {
            SearchResult::fromUniqueIdentifier(QString::fromLatin1(b.text));
            ADD_FAILURE() << "parsed";
        } catch (const DecodingError& e) {
            // The whole error is compared, so an unknown type must also report the text that was
            // found in its place.
            EXPECT_TRUE(e == b.error) << e.what();
        }
    }
    // A track written without a second id still ends in a colon, a form the parser accepts above.
    const QString written = SearchResult::uniqueIdentifier(spotlight::SearchType::Track, QStringLiteral("t1"));
    EXPECT_EQ(written, QStringLiteral("track:t1:"));
    EXPECT_EQ(SearchResult::fromUniqueIdentifier(
                  SearchResult::uniqueIdentifier(spotlight::SearchType::Track, QStringLiteral("t"), QStringLiteral("a"))),
              (SearchResult{K::Track, QStringLiteral("t"), QStringLiteral("a")}));
}

TEST(Durations, InHoursAndMinutesAndUnderAMinuteInSeconds)
{
    const DurationFormatStyle style;
    // Values are cut, not rounded: 179.9 s is 2 minutes. Hours do not turn into days, so 90000 /
    // 3600 gives 25 hours, and zero minutes after an hour are left out. Seconds appear only from
    // one whole second up to a minute; 0.5 s falls back to "0 minutes".
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {3900, "1 hour, 5 minutes"}, {3600, "1 hour"},     {90000, "25 hours"}, {179.9, "2 minutes"}, {60, "1 minute"},
        {34, "34 seconds"},          {59.9, "59 seconds"}, {1, "1 second"},     {0.5, "0 minutes"},   {0, "0 minutes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(style.format(std::chrono::duration<double>{c.seconds}), QString::fromLatin1(c.text)) << c.seconds;
    EXPECT_EQ(style.locale(QStringLiteral("de")), style);
}

} // namespace
