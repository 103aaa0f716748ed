// The genre page's and the top songs' plays through a signed-in app state against the test server:
// what the player is handed and the source recorded.

#include "Sorvel/library/GenrePageModel.h"
#include "Sorvel/library/artists/ArtistPageModel.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/Playback.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/session/SyncManager.h"
#include "testing/session/AppStateFixture.h"
#include "server-client/CredentialStore.h"

#include <QSet>
#include <QSignalSpy>
#include <QUuid>

using namespace sorvel;
using namespace sorvel::library;
using model::Entity;
using playback::PlayingBackFrom;

namespace {

// Every test starts signed in and with one sync finished, so the store already holds the server's
// rows when the test body reads it.
class LibraryPlays : public session::testing::AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        makeAppState();
        // Blocks until the coroutine ends. Its result isn't looked at; the session state checked
        // next is what shows that the sign-in worked.
        QCoro::waitFor(app->signIn(*credentials));
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to use a
        // null session state.
        ASSERT_NE(app->sessionState(), nullptr);
        QCoro::waitFor(app->sessionState()->syncManager()->sync());
    }
    model::Store& store() { return persistence->store(); }
    // Reached through the session state on each call, so it may be used only while signed in.
    playback::PlaybackManager& playback() { return app->sessionState()->playbackManager(); }
};

TEST_F(LibraryPlays, TheGenrePagePlaysTheGenresAlbumsOfEveryLibraryWithTheGenreAsSource)
{
    const auto libraries = store().reads().libraries();
    ASSERT_GE(libraries.size(), 2u);
    // A genre with albums in two libraries; the second library is then turned off.
    std::optional<model::Genre> shared;
    QString off;
    for (const auto& genre : store().reads().fetch<model::Genre>(model::FetchRequest::of(Entity::Genre))) {
        // Matches by genre name and carries no library condition, so albums are counted across all
        // libraries, enabled or not.
        auto request = model::FetchRequest::of(Entity::Album);
        request.predicate = {QStringLiteral("album.pk IN (SELECT ag.album_id FROM album_genres AS ag JOIN genres AS g "
                                            "ON g.pk = ag.genre_id WHERE g.name = ?)"),
                             {*genre.name}};
        // A set, so ten albums in one library still count as one. An album without a library id
        // counts under the empty string.
        QSet<QString> in;
        for (const auto& album : store().reads().fetch<model::Album>(request))
            in.insert(album.libraryId.value_or(QString{}));
        if (in.size() >= 2) {
            shared = genre;
            // A QSet has no fixed order, so either library may be the one turned off; the checks
            // below hold for both.
            off = *in.begin();
            break;
        }
    }
    ASSERT_TRUE(shared) << "no genre spans two libraries";
    // Done before the page exists, so the grid's first read already leaves this library out.
    store().localEdits().setLibraryEnabled(off, false);

    GenrePageModel page;
    page.setAppState(app.get());
    // Asks in upper case, while the recorded source is later compared with the stored spelling.
    page.setName(shared->name->toUpper());
    ASSERT_TRUE(page.found());
    for (int row = 0; row < page.albums()->rowCount(); ++row)
        EXPECT_NE(page.albums()->record(row)->libraryId, off) << "the grid keeps to the enabled libraries";

    page.play();
    // The player hands back only track ids, so they are looked up in the store to learn their
    // libraries.
    const QStringList handed = session::testing::handedOver(playback());
    QSet<QString> fromLibraries;
    for (const auto& track : store().reads().tracks(handed))
        fromLibraries.insert(track.libraryId.value_or(QString{}));
    EXPECT_TRUE(fromLibraries.contains(off)) << "the turned-off library's albums play too";
    EXPECT_EQ(playback().playingBackFrom(), PlayingBackFrom::genre(*shared->name));
}

TEST_F(LibraryPlays, ATopSongPlaysTheListFromItsPositionWithoutASource)
{
    // An artist's tracks, the first three played 3, 2 and 1 times.
    const auto artists = store().reads().fetch<model::Artist>(model::FetchRequest::of(Entity::Artist));
    ASSERT_FALSE(artists.empty());
    const QString artistId = *artists.front().id;
    ArtistPageModel page;
    page.setAppState(app.get());
    page.setArtistId(artistId);
    // Ordering by the row key fixes which three tracks are taken. The subselect allows for several
    // artist rows with the same id, one per library.
    auto request = model::SorvelQuery{store()}.libraryScopedFetchRequest(
        Entity::Track, {QStringLiteral("album.artist_id IN (SELECT pk FROM artists WHERE id = ?)"), {artistId}},
        QStringLiteral("track.pk"));
    const auto tracks = store().reads().fetch<model::Track>(request);
    ASSERT_GE(tracks.size(), 3u);
    // Played more than any other of the artist's tracks, in this order.
    qint64 most = 0;
    for (int row = 0; row < page.topSongs()->rowCount(); ++row)
        most = std::max(most, page.topSongs()->track(row)->playCount);
    // Attached before the plays are recorded, so no refresh goes unseen.
    QSignalSpy refreshed{page.topSongs(), &model::LiveQueryModel::refreshed};
    for (int i = 0; i < 3; ++i) {
        const QString id = *tracks[std::size_t(i)].id;
        // The targets are most + 3, most + 2 and most + 1. With most at 4, the tracks end at 7, 6
        // and 5 plays, and one that starts at 2 needs five plays to reach 7.
        for (qint64 plays = store().reads().track(id)->playCount; plays < most + 3 - i; ++plays)
            ASSERT_TRUE(store().localEdits().recordPlay(id, model::PlaybackHistory::Kind::None, std::nullopt,
                                                        QDateTime::currentDateTimeUtc()));
    }
    const auto topThree = [&] {
        QStringList ids;
        // Stops at the rows present, so a list that is still short compares unequal instead of
        // being read past its end.
        for (int row = 0; row < std::min(3, page.topSongs()->rowCount()); ++row)
            ids << page.topSongs()->track(row)->id.value_or(QString{});
        return ids;
    };
    const QStringList expected{*tracks[0].id, *tracks[1].id, *tracks[2].id};
    // A refresh may come after only some of the plays, so the list is compared again after each
    // one. A timeout ends the test.
    while (topThree() != expected)
        ASSERT_TRUE(refreshed.wait(60'000));

    // Row 1 is the second song: the queue still begins with the first, and only the current item
    // moves.
    page.playTopSong(1);
    const QStringList handed = session::testing::handedOver(playback());
    ASSERT_GE(handed.size(), 3);
    EXPECT_EQ(handed.mid(0, 3), expected);
    EXPECT_EQ(app->playback().currentItem()->id, *tracks[1].id);
    EXPECT_EQ(playback().playingBackFrom(), PlayingBackFrom::nothing());
}

TEST_F(LibraryPlays, TheArtistIsMarkedForDownloadAndUnmarkedAndAMixWithoutGenresPlaysNothing)
{
    const auto artists = store().reads().fetch<model::Artist>(model::FetchRequest::of(Entity::Artist));
    ASSERT_FALSE(artists.empty());
    ArtistPageModel page;
    page.setAppState(app.get());
    page.setArtistId(*artists.front().id);
    ASSERT_TRUE(page.found());
    // If the artist were already marked, the first wait loop below would pass without download()
    // doing anything.
    ASSERT_FALSE(page.markedForDownload());

    QSignalSpy changed{&page, &ArtistPageModel::artistChanged};
    page.download();
    // The signal may announce other changes to the artist, so the mark itself is read after each
    // one.
    while (!page.markedForDownload())
        ASSERT_TRUE(changed.wait(60'000));
    page.removeDownloads();
    while (page.markedForDownload())
        ASSERT_TRUE(changed.wait(60'000));

    // An artist row without genres: the mix finds nothing and nothing is handed over.
    store().syncWrites().upsertArtists(*artists.front().libraryId,
                                       {model::ArtistUpsert{QStringLiteral("ar-plain"), QStringLiteral("Plain")}},
                                       QDateTime::currentDateTimeUtc());
    ArtistPageModel plain;
    plain.setAppState(app.get());
    plain.setArtistId(QStringLiteral("ar-plain"));
    // Shows that the empty result below comes from the missing genres and not from a missing
    // artist.
    ASSERT_TRUE(plain.found());
    plain.instantMix();
    // Nothing earlier in this test starts playback, so an empty list means the mix handed over
    // nothing.
    EXPECT_EQ(session::testing::handedOver(playback()), QStringList{});
}

} // namespace
