// The album menu and the album page's play actions against the test server: play next and later follow
// the current track, and "Add to collection…" sends one request and one collection sync, refuses when
// collection management is off, and shows a refused addition.

#include "Sorvel/library/AlbumPageModel.h"
#include "Sorvel/library/albums/AlbumMenuModel.h"
#include "Sorvel/session/AppState.h"
#include "testing/session/AppStateFixture.h"
#include "testing/AwaitTask.h"
#include "testing/CapturedLog.h"
#include "server-client/CredentialStore.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace sorvel;
using namespace sorvel::library;

namespace {

// Signs in to the test server and runs a full sync before each test, so the menu works on an album
// that both the server and the local store know. The steps build on one another: the session state
// exists after sign-in, and the sync manager belongs to it.
class AlbumMenuServerTest : public session::testing::AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        makeAppState();
        sorvel::testing::awaitTask(app->signIn(*credentials));
        ASSERT_NE(app->sessionState(), nullptr);
        sorvel::testing::awaitTask(app->sessionState()->syncManager()->sync());
        // Ordering by primary key with a limit of 1 picks the same album each time for the same
        // store contents. The size check guards front(), and a fatal failure in SetUp keeps the
        // test body from running with an empty id.
        const auto albums =
            store().reads().fetch<model::Album>(model::FetchRequest{model::Entity::Album, {}, QStringLiteral("album.pk"), 1, 0});
        ASSERT_EQ(albums.size(), 1u);
        album = albums.front();
        menu.setAppState(app.get());
        menu.setAlbumId(*album.id);
    }
    /// Waits on the store's change announcements until `done` holds.
    template <class Done>
    bool untilStored(Done done)
    {
        while (!done()) {
            QSignalSpy changed{persistence.get(), &model::PersistenceManager::tablesChanged};
            if (!changed.wait(30000))
                return done();
        }
        return true;
    }

    /// The requests logged since the first `from`.
    std::vector<QJsonObject> requestsSince(std::size_t from)
    {
        auto all = server->requests();
        // The start is clamped to the size of the log: with 10 requests logged, a start of 12
        // gives an empty list instead of an iterator past the end.
        return {all.begin() + std::ptrdiff_t(std::min(from, all.size())), all.end()};
    }

    model::Album album;
    AlbumMenuModel menu;
};

} // namespace

TEST_F(AlbumMenuServerTest, PlayNextAndLaterWaitForACurrentTrackAndThePagePlaysFromARow)
{
    menu.prepare();
    EXPECT_FALSE(menu.canQueue()) << "nothing plays";

    AlbumPageModel page;
    page.setAppState(app.get());
    page.setAlbumId(*album.id);
    // The page hands out its tracks under a more general type; the cast gives access to the
    // refresh state. The rows must be loaded before playFrom, which takes a row number.
    auto* tracks = static_cast<model::LiveQueryModel*>(page.tracks());
    while (tracks->refreshing()) {
        QSignalSpy refreshed{tracks, &model::LiveQueryModel::refreshed};
        ASSERT_TRUE(refreshed.wait(10000));
    }
    const auto sorted = store().reads().sortedTracks(*album.id);
    // Row 2 is the third track, so at least three are needed. Starting there and not at row 0
    // shows that the row is honoured and playback does not just begin with the album.
    ASSERT_GE(sorted.size(), 3u);
    auto& playback = app->sessionState()->playbackManager();
    QSignalSpy current{&playback, &playback::PlaybackManager::currentTrackChanged};
    page.playFrom(2);
    // The current track may change more than once before the wanted one is reached, so the id
    // decides and not the first signal.
    while (playback.currentTrackId() != sorted[2].id)
        ASSERT_TRUE(current.wait(30000));

    // Whether tracks can be queued is worked out in prepare(), so the menu is prepared again now
    // that a track is current.
    menu.prepare();
    EXPECT_TRUE(menu.canQueue()) << "a track is current";
    EXPECT_EQ(menu.favorite(), album.isFavorite);
}

TEST_F(AlbumMenuServerTest, AddToCollectionSendsOneRequestThenOneCollectionSync)
{
    // Management off: the plain item raises "Not allowed" and sends nothing, as does a stale submenu.
    settings->setValue(model::keys::enabledCollectionManagement, false);
    menu.prepare();
    EXPECT_FALSE(menu.collectionManagement());
    EXPECT_TRUE(menu.collections().isEmpty());
    // Fetched in the order the menu should use, so the same list later serves as the expected one.
    // Two or more are required, as a single collection could not show a wrong order.
    const auto collections = store().reads().fetch<model::Collection>(
        model::FetchRequest{model::Entity::Collection, {}, QStringLiteral("collection.sort_name"), std::nullopt, 0});
    ASSERT_GE(collections.size(), 2u);
    const QString collectionId = *collections.back().id;
    const auto before = server->requests().size();
    menu.refuseCollectionManagement();
    EXPECT_TRUE(app->showForbiddenCollectionManagementAlert());
    // The flag is cleared between the two refusals; otherwise the second check would pass on what
    // the first one left behind.
    app->setShowForbiddenCollectionManagementAlert(false);
    menu.addToCollection(collectionId);
    EXPECT_TRUE(app->showForbiddenCollectionManagementAlert());
    EXPECT_EQ(server->requests().size(), before);

    // On: the collections by sort name, then one addition and one collection sync.
    app->setShowForbiddenCollectionManagementAlert(false);
    settings->setValue(model::keys::enabledCollectionManagement, true);
    menu.prepare();
    ASSERT_TRUE(menu.collectionManagement());
    QStringList listed;
    for (const QVariant& entry : menu.collections())
        listed << entry.toMap().value(QStringLiteral("id")).toString();
    QStringList expected;
    for (const auto& c : collections)
        expected << *c.id;
    EXPECT_EQ(listed, expected);

    const auto start = server->requests().size();
    menu.addToCollection(collectionId);
    // Membership is looked up in the store and not in the menu. The store gains it from the
    // collection sync that follows the addition, so once this holds both requests are in the log.
    const auto member = [&] {
        for (const auto& a : store().reads().collectionAlbums(collectionId))
            if (a.id == album.id)
                return true;
        return false;
    };
    ASSERT_TRUE(untilStored(member));
    int additions = 0;
    int listings = 0;
    bool addedFirst = false;
    for (const QJsonObject& request : requestsSince(start)) {
        const QString path = request.value(QStringLiteral("path")).toString();
        if (request.value(QStringLiteral("method")).toString() == QLatin1String("POST")
            && path.startsWith(QLatin1String("/Collections/"))) {
            ++additions;
            // True if no collection listing was logged before the addition. A listing sent first
            // would return the old members and leave the album out.
            addedFirst = listings == 0;
            EXPECT_EQ(path, QStringLiteral("/Collections/%1/Items").arg(collectionId));
            EXPECT_EQ(queryValue(request, QStringLiteral("Ids")).value_or(QString{}), *album.id);
        }
        // The parameter can name several item types, so the value is searched for the collection
        // type, in either case, and not compared as a whole.
        if (queryValue(request, QStringLiteral("IncludeItemTypes"))
                .value_or(QString{})
                .contains(QLatin1String("boxset"), Qt::CaseInsensitive))
            ++listings;
    }
    EXPECT_EQ(additions, 1);
    EXPECT_EQ(listings, 1);
    EXPECT_TRUE(addedFirst);
    EXPECT_FALSE(app->showForbiddenCollectionManagementAlert());
}

TEST_F(AlbumMenuServerTest, ARefusedAdditionIsLoggedAndShown)
{
    // Has to be on, or addToCollection would stop at the "Not allowed" alert and never reach the
    // server.
    settings->setValue(model::keys::enabledCollectionManagement, true);
    const auto collections = store().reads().fetch<model::Collection>(model::FetchRequest::of(model::Entity::Collection));
    ASSERT_FALSE(collections.empty());
    const QString collectionId = *collections.front().id;
    const auto membersBefore = store().reads().collectionAlbums(collectionId).size();
    // The anchored pattern and the method confine the error 500 to additions; other requests are
    // answered as usual. It is set before the call so that the first attempt meets it.
    fault({{QStringLiteral("path"), QStringLiteral("^/Collections/.*/Items$")},
           {QStringLiteral("method"), QStringLiteral("POST")},
           {QStringLiteral("status"), 500}});
    // The log capture and the alert spy both start before the action, so nothing reported during
    // the call is missed.
    sorvel::testing::CapturedLog log;
    QSignalSpy alert{app.get(), &session::AppState::alertTextChanged};
    menu.prepare();
    menu.addToCollection(collectionId);
    ASSERT_TRUE(alert.wait(30000));
    EXPECT_TRUE(app->alertText().startsWith(QStringLiteral("Could not add to collection"))) << app->alertText().toStdString();
    bool logged = false;
    // The level is checked along with the text, so the same message logged as a mere warning would
    // not count.
    for (const auto& line : log.lines())
        logged = logged || (line.level == spdlog::level::err && line.text.find("Could not add to collection") != std::string::npos);
    EXPECT_TRUE(logged);
    EXPECT_EQ(store().reads().collectionAlbums(collectionId).size(), membersBefore) << "the store is unchanged";
}
