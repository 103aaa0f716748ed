// Lists restricted to the enabled libraries.

#include "StoreFixture.h"

#include "Sorvel/model/SorvelQuery.h"

using namespace sorvel::model;
using namespace sorvel::model::testing;

namespace {

// Checks that requests built by SorvelQuery return only rows of the enabled libraries, and in
// which order an album's tracks come. The fixture fills one enabled and one disabled library with
// an album, an artist and tracks, so a request that ignored the setting would return too many
// rows. SorvelQuery turns the enabled libraries into fetch requests, and store().reads() runs
// them. Some tests switch a library afterwards to show at which point the setting takes effect.
class Scoping : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        store().syncWrites().upsertLibraries(
            {{QStringLiteral("on"), QStringLiteral("On")}, {QStringLiteral("off"), QStringLiteral("Off")}}, at(1));
        // The library row has to exist before it can be switched off. The writes to it further
        // down still store their rows, which become visible once it is enabled.
        store().localEdits().setLibraryEnabled(QStringLiteral("off"), false);
        auto rockAlbum = albumItem(QStringLiteral("a-on"), QStringLiteral("On album"));
        // Rock belongs to both albums, Ambient only to the enabled one and Jazz only to the
        // disabled one, so the genre list must hold the first two and not Jazz.
        rockAlbum.genres = {QStringLiteral("Rock"), QStringLiteral("Ambient")};
        auto jazzAlbum = albumItem(QStringLiteral("a-off"), QStringLiteral("Off album"));
        jazzAlbum.genres = {QStringLiteral("Jazz"), QStringLiteral("Rock")};
        store().syncWrites().upsertAlbums(QStringLiteral("on"), {rockAlbum}, at(1));
        store().syncWrites().upsertAlbums(QStringLiteral("off"), {jazzAlbum}, at(1));
        store().syncWrites().upsertArtists(QStringLiteral("on"), {ArtistUpsert{QStringLiteral("ar-on"), QStringLiteral("On")}}, at(1));
        store().syncWrites().upsertArtists(QStringLiteral("off"), {ArtistUpsert{QStringLiteral("ar-off"), QStringLiteral("Off")}},
                                           at(1));
        // Discs 2 and 1 with equal track numbers, and two tracks that tie on disc and number.
        std::vector<TrackUpsert> on{trackItem(QStringLiteral("d2"), QStringLiteral("a-on"), 2, 1),
                                    trackItem(QStringLiteral("d1b"), QStringLiteral("a-on"), 1, 1),
                                    trackItem(QStringLiteral("d1a"), QStringLiteral("a-on"), 1, 1)};
        // Marks d2, the first track of the list, as the only favourite.
        on[0].isFavorite = true;
        store().syncWrites().upsertTracks(QStringLiteral("on"), on, at(1));
        store().syncWrites().upsertTracks(QStringLiteral("off"), {trackItem(QStringLiteral("x"), QStringLiteral("a-off"))}, at(1));
    }

    QStringList ids(const std::vector<Track>& tracks)
    {
        QStringList out;
        // A track without an id shows up as a question mark instead of vanishing, so a comparison
        // still sees it.
        for (const auto& t : tracks)
            out << t.id.value_or(QStringLiteral("?"));
        return out;
    }
};

TEST_F(Scoping, ListsShowOnlyTheEnabledLibraries)
{
    SorvelQuery query{store()};
    EXPECT_EQ(query.libraryIds(), QStringList{QStringLiteral("on")});
    EXPECT_EQ(store().reads().count(query.libraryScopedFetchRequest(Entity::Track)), 3);
    EXPECT_EQ(store().reads().count(query.libraryScopedFetchRequest(Entity::Album)), 1);
    const auto artists = store().reads().fetch<Artist>(query.libraryScopedFetchRequest(Entity::Artist));
    ASSERT_EQ(artists.size(), 1u);
    EXPECT_EQ(artists[0].id, QStringLiteral("ar-on"));

    const auto favourites = store().reads().fetch<Track>(
        query.libraryScopedFetchRequest(Entity::Track, {QStringLiteral("track.is_favorite = ?"), {true}}));
    EXPECT_EQ(ids(favourites), QStringList{QStringLiteral("d2")});

    // A genre is listed while any of its albums is in an enabled library.
    QStringList genres;
    for (const auto& g : store().reads().fetch<Genre>(query.genresFetchRequest()))
        genres << *g.name;
    EXPECT_EQ(genres, (QStringList{QStringLiteral("Ambient"), QStringLiteral("Rock")}));
}

TEST_F(Scoping, NoEnabledLibraryMeansEmptyListsButAlbumsStillHaveTracks)
{
    // Switches off the last enabled library. An empty set of libraries must match nothing, rather
    // than drop the condition and match everything.
    store().localEdits().setLibraryEnabled(QStringLiteral("on"), false);
    SorvelQuery query{store()};
    EXPECT_TRUE(query.libraryIds().isEmpty());
    for (Entity entity : {Entity::Track, Entity::Album, Entity::Artist}) {
        SCOPED_TRACE(entityName(entity).toStdString());
        EXPECT_EQ(store().reads().count(query.libraryScopedFetchRequest(entity)), 0);
    }
    EXPECT_EQ(store().reads().count(query.genresFetchRequest()), 0);
    // This request is static and takes only the album id, so it knows nothing of libraries and
    // still finds the album's three tracks.
    EXPECT_EQ(store().reads().count(SorvelQuery::tracksFetchRequest(QStringLiteral("a-on"))), 3);
}

TEST_F(Scoping, AnAlbumsTracksComeByDiscNumberAndSortName)
{
    // d2 comes last because it is on disc 2. d1a and d1b tie on disc 1 and track 1, and the name
    // decides between them.
    EXPECT_EQ(ids(store().reads().fetch<Track>(SorvelQuery::tracksFetchRequest(QStringLiteral("a-on")))),
              (QStringList{QStringLiteral("d1a"), QStringLiteral("d1b"), QStringLiteral("d2")}));
    // The album's own order keeps ties in store order.
    EXPECT_EQ(ids(store().reads().sortedTracks(QStringLiteral("a-on"))),
              (QStringList{QStringLiteral("d1b"), QStringLiteral("d1a"), QStringLiteral("d2")}));
}

TEST_F(Scoping, ARequestKeepsTheLibrariesItWasBuiltWith)
{
    SorvelQuery query{store()};
    const FetchRequest built = query.libraryScopedFetchRequest(Entity::Track);
    store().localEdits().setLibraryEnabled(QStringLiteral("off"), true);
    // The finished request still covers one library and counts 3, while a new request from the
    // same query object counts 4. So the enabled libraries are read when a request is built, not
    // when the query object is made or the request is run.
    EXPECT_EQ(store().reads().count(built), 3);
    EXPECT_EQ(store().reads().count(query.libraryScopedFetchRequest(Entity::Track)), 4);
}

TEST_F(Scoping, AnEnabledLibraryWithoutIdContributesNothing)
{
    // Written as plain SQL to get an enabled row whose id is NULL. It must be left out of the id
    // list, not appear there as an empty id.
    store().database().exec("INSERT INTO libraries (id, enabled) VALUES (NULL, 1)");
    EXPECT_EQ(SorvelQuery{store()}.libraryIds(), QStringList{QStringLiteral("on")});
}

} // namespace
