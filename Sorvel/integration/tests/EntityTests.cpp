// The intents' entities over a real store file: lookups, suggestions and searches of each kind.

#include "Sorvel/integration/IntentEntities.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUuid>

using namespace sorvel;
using integration::EntityKind;
using integration::EntityQueries;
using integration::IntentError;

namespace {

// Collects one value per entity in list order, so comparing the result checks order and count as
// well as content. An entity without the key adds an empty string instead of being skipped.
QStringList field(const QVariantList& entities, const char* key)
{
    QStringList out;
    for (const QVariant& entity : entities)
        out << entity.toMap().value(QLatin1String(key)).toString();
    return out;
}

// Gives each test a fresh store with a few rows whose names overlap on purpose: "beat" occurs in
// the name of A1, in the artist of A2, in a track on A3 and in playlist P1, so a search through
// the wrong field shows up in the results.
class EntityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first, because store() dereferences this pointer.
        persistence = std::make_unique<model::PersistenceManager>(dir.filePath(QStringLiteral("store.sqlite")));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        store().syncWrites().upsertLibraries(
            {{QStringLiteral("L1"), QStringLiteral("Music"), {}}, {QStringLiteral("L2"), QStringLiteral("Other"), {}}}, now);
        store().syncWrites().upsertArtists(QStringLiteral("L1"),
                                           {artist(QStringLiteral("R1"), QStringLiteral("The B\u00e9atniks")),
                                            artist(QStringLiteral("R2"), QStringLiteral("Nobody"))},
                                           now);
        // A4 has no artist and a percent sign in its name, for the empty subtitle and the literal
        // text search.
        store().syncWrites().upsertAlbums(QStringLiteral("L1"),
                                          {album(QStringLiteral("A1"), QStringLiteral("Beat Box"), QStringLiteral("Nobody")),
                                           album(QStringLiteral("A2"), QStringLiteral("Sunrise"), QStringLiteral("The B\u00e9atniks")),
                                           album(QStringLiteral("A3"), QStringLiteral("Quiet"), QStringLiteral("Nobody")),
                                           album(QStringLiteral("A4"), QStringLiteral("100% Pure"), std::nullopt)},
                                          now);
        // Only T1 gets a duration and an artist of its own; the lookup test reads both back.
        model::TrackUpsert beatIt = track(QStringLiteral("T1"), QStringLiteral("Beat It"), QStringLiteral("A3"), 1);
        beatIt.durationInSeconds = 215;
        beatIt.artistNames = {QStringLiteral("Nobody")};
        store().syncWrites().upsertTracks(
            QStringLiteral("L1"), {beatIt, track(QStringLiteral("T2"), QStringLiteral("Often"), QStringLiteral("A3"), 9)}, now);
        // With 50 plays T3 would lead every list by play count, so its absence proves that the
        // library filter works. The library is turned off only after the track is in.
        store().syncWrites().upsertTracks(QStringLiteral("L2"), {track(QStringLiteral("T3"), QStringLiteral("Hidden"), {}, 50)}, now);
        store().localEdits().setLibraryEnabled(QStringLiteral("L2"), false);
        store().syncWrites().replacePlaylist({QStringLiteral("P1"), QStringLiteral("Beats to study"), {}, {}, {}, {}}, {}, now);
    }

    // The three builders set just the fields the tests depend on and leave the others at their
    // defaults.
    static model::ArtistUpsert artist(QString id, QString name)
    {
        model::ArtistUpsert a;
        a.id = std::move(id);
        a.name = std::move(name);
        return a;
    }
    static model::AlbumUpsert album(QString id, QString name, std::optional<QString> albumArtist)
    {
        model::AlbumUpsert a;
        a.id = std::move(id);
        a.name = std::move(name);
        a.albumArtist = std::move(albumArtist);
        return a;
    }
    static model::TrackUpsert track(QString id, QString name, std::optional<QString> albumId, qint64 plays)
    {
        model::TrackUpsert t;
        t.id = std::move(id);
        t.name = std::move(name);
        t.albumId = std::move(albumId);
        t.playCount = plays;
        return t;
    }

    model::Store& store() { return persistence->store(); }
    // Built anew for each call, so no state carries over from one query to the next.
    EntityQueries queries() { return EntityQueries{store()}; }

    // Declared before `persistence`, so the store is destroyed before its directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<model::PersistenceManager> persistence;
};

} // namespace

// The percent sign and underscore cases guard against SQL LIKE wildcards: as a pattern "_" would
// match every title and "B%x" would match "Beat Box", yet both must find nothing.
TEST_F(EntityTest, SearchesMatchNamesIgnoringCaseAndAccentsAndTakeTheTextLiterally)
{
    struct Case {
        EntityKind kind;
        const char* text;
        // Expected in this order.
        QStringList titles;
    };
    const Case cases[] = {
        // The album's own name, or its artist's; never through one of its tracks ("Beat It" is on Quiet).
        {EntityKind::Album, "beat", {QStringLiteral("Beat Box"), QStringLiteral("Sunrise")}},
        {EntityKind::Album, "B\u00c9AT", {QStringLiteral("Beat Box"), QStringLiteral("Sunrise")}},
        {EntityKind::Album, "0% p", {QStringLiteral("100% Pure")}},
        {EntityKind::Album, "_", {}},
        {EntityKind::Album, "B%x", {}},
        {EntityKind::Artist, "beat", {QStringLiteral("The B\u00e9atniks")}},
        {EntityKind::Playlist, "BEATS", {QStringLiteral("Beats to study")}},
        {EntityKind::Playlist, "jazz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Decoded as UTF-8 because one case holds an accented capital.
        EXPECT_EQ(field(queries().search(c.kind, QString::fromUtf8(c.text)), "title"), c.titles);
    }
    // value(0) of an empty list gives an invalid variant and so an empty map; a failed search then
    // fails the comparison instead of crashing.
    const auto sunrise = queries().search(EntityKind::Album, QStringLiteral("sunrise")).value(0).toMap();
    EXPECT_EQ(sunrise.value(QStringLiteral("subtitle")).toString(), QStringLiteral("The B\u00e9atniks"));
    // "100" finds A4, which has no album artist to show as subtitle.
    EXPECT_EQ(queries().search(EntityKind::Album, QStringLiteral("100")).value(0).toMap().value(QStringLiteral("subtitle")),
              QString{});
}

TEST_F(EntityTest, LookupsGiveStoredRowsAndTracksByPlayCountWithinEnabledLibraries)
{
    // Asked for as A3, A1 and an unknown id: the unknown one is dropped without an error, and the
    // rows do not follow the order of the request.
    EXPECT_EQ(field(queries().lookup(EntityKind::Album, {QStringLiteral("A3"), QStringLiteral("A1"), QStringLiteral("nope")}), "id"),
              (QStringList{QStringLiteral("A1"), QStringLiteral("A3")}));
    EXPECT_EQ(field(queries().lookup(EntityKind::Artist, {QStringLiteral("R1")}), "title"),
              QStringList{QStringLiteral("The B\u00e9atniks")});
    EXPECT_EQ(field(queries().lookup(EntityKind::Playlist, {QStringLiteral("P1")}), "title"),
              QStringList{QStringLiteral("Beats to study")});
    // T3 plays most but its library is off.
    const auto tracks = queries().lookup(EntityKind::Track, {QStringLiteral("T1"), QStringLiteral("T3"), QStringLiteral("T2")});
    // T2 with 9 plays comes before T1 with 1, although T1 was asked for first.
    EXPECT_EQ(field(tracks, "id"), (QStringList{QStringLiteral("T2"), QStringLiteral("T1")}));
    const auto beatIt = tracks.value(1).toMap();
    EXPECT_EQ(beatIt.value(QStringLiteral("duration")).toDouble(), 215.0);
    // T1 was stored with the album's id only, so the album's title and artist must come from the
    // row of A3.
    EXPECT_EQ(beatIt.value(QStringLiteral("album")).toString(), QStringLiteral("Quiet"));
    EXPECT_EQ(beatIt.value(QStringLiteral("albumArtist")).toString(), QStringLiteral("Nobody"));
    EXPECT_EQ(beatIt.value(QStringLiteral("subtitle")).toString(), QStringLiteral("Nobody \u2014 Quiet"));
    // No ids means no entities, not all of them.
    EXPECT_TRUE(queries().lookup(EntityKind::Album, {}).isEmpty());
    // Tracks are never suggested, even though two of them lie in an enabled library.
    EXPECT_TRUE(queries().suggest(EntityKind::Track).isEmpty());
}

TEST_F(EntityTest, SuggestionsStopAtTwentyAndSearchesAtTwoHundred)
{
    std::vector<model::AlbumUpsert> many;
    // 250 albums and, further down, 25 presets: each set is larger than the limit it tests, 200
    // for searches and 20 for suggestions.
    for (int i = 0; i < 250; ++i)
        many.push_back(album(QStringLiteral("M%1").arg(i), QStringLiteral("Mix %1").arg(i), std::nullopt));
    // Put into the library that is off, to show that albums, unlike tracks, are not filtered by
    // it.
    store().syncWrites().upsertAlbums(QStringLiteral("L2"), many, QDateTime::currentDateTimeUtc());
    for (int i = 0; i < 25; ++i)
        store().localEdits().saveEqualizerPreset({0, QUuid::createUuid(), QStringLiteral("Preset %1").arg(i), 1, 2, 3, 4, 5, 6});

    const auto albums = queries().suggest(EntityKind::Album);
    // Stops the test on a wrong size.
    ASSERT_EQ(albums.size(), 20);
    // Store order, every library (L2 is off).
    EXPECT_EQ(field(albums, "id").mid(0, 5), (QStringList{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3"),
                                                          QStringLiteral("A4"), QStringLiteral("M0")}));
    // All 250 new names contain "mix", so the result is cut at 200.
    EXPECT_EQ(queries().search(EntityKind::Album, QStringLiteral("mix")).size(), 200);

    const auto presets = queries().suggest(EntityKind::Preset);
    ASSERT_EQ(presets.size(), 20);
    // Read straight from the store, so the ids used below do not depend on the queries under test.
    const auto all = store().reads().fetch<model::EqualizerPreset>(model::FetchRequest::of(model::Entity::EqualizerPreset));
    // Must hold before front() and back() are used.
    ASSERT_EQ(all.size(), 25u);
    const QString last = all.back().id.toString(QUuid::WithoutBraces);
    EXPECT_EQ(field(queries().lookup(EntityKind::Preset, {last}), "title"), QStringList{*all.back().name});
    // One id is written without braces and the other with them, and both are understood. The last
    // preset is named first in the request but comes second in the result.
    EXPECT_EQ(field(queries().lookup(EntityKind::Preset, {last, all.front().id.toString()}), "title"),
              (QStringList{*all.front().name, *all.back().name}));
}

// Two servers share a host and differ in port and path, so their titles are equal and only the ids
// tell them apart.
TEST_F(EntityTest, ServersAreTitledByTheirHostAndFoundByTheirAddress)
{
    store().localEdits().addAlternateServer(QUrl{QStringLiteral("https://music.example.org:8920/jf")});
    store().localEdits().addAlternateServer(QUrl{QStringLiteral("https://Music.Example.org:443/")});
    store().localEdits().addAlternateServer(QUrl{QStringLiteral("http://10.0.0.2:8096")});
    store().localEdits().addAlternateServer(QUrl{QStringLiteral("file-without-host")});
    const auto servers = queries().suggest(EntityKind::Server);
    // The port, the path and the capitals of the host are gone from the titles. An address without
    // a host gets the same title as no address at all.
    EXPECT_EQ(field(servers, "title"), (QStringList{QStringLiteral("music.example.org"), QStringLiteral("music.example.org"),
                                                    QStringLiteral("10.0.0.2"), QStringLiteral("Unknown")}));
    EXPECT_EQ(integration::serverTitle(std::nullopt), QStringLiteral("Unknown"));

    struct Case {
        const char* text;
        int found;
    };
    // The search covers the whole address: "https" matches the scheme of two servers and "8920"
    // the port of one, though neither shows in a title.
    for (const auto& c : {Case{"MUSIC.example", 2}, Case{"https", 2}, Case{"8920", 1}, Case{"ftp", 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(queries().search(EntityKind::Server, QString::fromLatin1(c.text)).size(), c.found);
    }
    // The second of the two servers with equal titles, so the lookup has to go by id.
    const QString second = field(servers, "id").value(1);
    EXPECT_TRUE(second.startsWith(QLatin1String("alternate-server:")));
    EXPECT_EQ(field(queries().lookup(EntityKind::Server, {second}), "id"), QStringList{second});
    // The row id is resolved while the server still exists; after the removal the same id finds
    // nothing.
    store().localEdits().removeAlternateServer(queries().server(second)->rowId);
    EXPECT_TRUE(queries().lookup(EntityKind::Server, {second}).isEmpty());
}

TEST_F(EntityTest, OversizedInputIsRefused)
{
    // True only for an IntentError named invalidArgument. An IntentError with another name gives
    // false, and other exceptions escape and fail the test.
    const auto refused = [](auto&& call) {
        try {
            call();
        } catch (const IntentError& e) {
            return e.name == integration::intent_errors::invalidArgument;
        }
        return false;
    };
    QStringList tooMany;
    // The loop includes kMaxIds, so the list holds one id more than allowed.
    for (int i = 0; i <= integration::kMaxIds; ++i)
        tooMany << QStringLiteral("A%1").arg(i);
    EXPECT_TRUE(refused([&] { queries().lookup(EntityKind::Album, tooMany); }));
    // Dropping the first id leaves exactly kMaxIds, the largest list accepted.
    EXPECT_FALSE(refused([&] { queries().lookup(EntityKind::Album, tooMany.mid(1)); }));
    // The limit for search text lies between these two calls: 201 characters are refused, 200
    // accepted.
    EXPECT_TRUE(refused([&] { queries().search(EntityKind::Album, QString(201, QLatin1Char('b'))); }));
    EXPECT_FALSE(refused([&] { queries().search(EntityKind::Album, QString(200, QLatin1Char('b'))); }));
    // Text of spaces alone is refused instead of matching everything.
    EXPECT_TRUE(refused([&] { queries().search(EntityKind::Album, QStringLiteral("  ")); }));
    // Tracks cannot be searched at all: the call is refused although "Beat It" would match.
    EXPECT_TRUE(refused([&] { queries().search(EntityKind::Track, QStringLiteral("beat")); }));
    // A single id is well within the count limit, so here its length of 201 is what gets refused.
    EXPECT_TRUE(refused([&] { queries().lookup(EntityKind::Track, {QString(201, QLatin1Char('t'))}); }));
}
