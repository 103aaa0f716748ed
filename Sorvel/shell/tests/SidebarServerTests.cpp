// The sidebar's actions against the test server: drops onto collection and playlist rows (one addition
// per drop, in drop order, a refused one shown to the user) and the rows' Play, Shuffle and Download.

#include "LogCapture.h"
#include "testing/Printing.h"
#include "Sorvel/model/DragIdentifiers.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "SorvelPlayer/SorvelPlayer.h"
#include "Sorvel/session/AppState.h"
#include "testing/session/AppStateFixture.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/shell/SidebarModel.h"
#include "server-client/CredentialStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

using namespace sorvel;
using namespace sorvel::shell;

namespace {

// Runs a real SidebarModel over a signed-in app state and a store already synced from the test
// server. Tests find a row by its customization id, act on it through the model, then check what
// came out the other end: requests the server recorded, the user alert, the playback queue or the
// local store. Work that finishes later is awaited by pumping the Qt event loop until a signal or
// row change shows up.
class SidebarActionTest : public session::testing::AppStateFixture {
protected:
    // The order matters: signing in creates the session state whose sync manager fills the store,
    // and the sidebar is built last over that data. The ASSERT stops a failed sign-in before the
    // null session state is dereferenced.
    void SetUp() override
    {
        AppStateFixture::SetUp();
        makeAppState();
        QCoro::waitFor(app->signIn(*credentials));
        ASSERT_NE(app->sessionState(), nullptr);
        QCoro::waitFor(app->sessionState()->syncManager()->sync());
        sidebar = std::make_unique<SidebarModel>(*persistence, *settings, routes, app.get());
        sidebar->setWindowWidth(1000);
    }

    void TearDown() override
    {
        // The sidebar was built from the fixture's persistence, settings and raw app pointer, so
        // it has to go before the base class tears down.
        sidebar.reset();
        AppStateFixture::TearDown();
    }

    // Returns the first matching row, or -1 if there is none. Tests look rows up again after the
    // list may have changed, since an index can go stale.
    int rowOf(const QString& customizationId) const
    {
        for (int i = 0; i < sidebar->rowCount(); ++i)
            if (sidebar->index(i).data(SidebarModel::CustomizationIdRole).toString() == customizationId)
                return i;
        return -1;
    }

    // Builds the drag data as an array of id objects in list order: ids a and b give
    // [{"id":"a"},{"id":"b"}].
    static QByteArray payload(const QStringList& ids)
    {
        QJsonArray items;
        for (const QString& id : ids)
            items.append(QJsonObject{{QStringLiteral("id"), id}});
        return QJsonDocument(items).toJson(QJsonDocument::Compact);
    }

    /// Drops and waits until the addition it started has ended.
    void dropAndWait(int row, const char* format, const QByteArray& data)
    {
        // The spy is attached before the drop, so a dropFinished emitted during the call itself is
        // still counted.
        QSignalSpy finished{sidebar.get(), &SidebarModel::dropFinished};
        ASSERT_TRUE(sidebar->drop(row, QString::fromLatin1(format), data));
        // Blocks between events without a timeout, so a drop that never reports its end hangs the
        // test instead of failing it.
        while (finished.isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    std::vector<QJsonObject> posts(const QString& path)
    {
        std::vector<QJsonObject> out;
        for (const auto& request : server->requests(path))
            if (request.value(QStringLiteral("method")).toString() == QStringLiteral("POST"))
                out.push_back(request);
        return out;
    }

    // Declared before the sidebar, which is constructed with it, so members are destroyed in the
    // safe order.
    RouteManager routes;
    std::unique_ptr<SidebarModel> sidebar;
};

} // namespace

TEST_F(SidebarActionTest, ThreeAlbumsMakeOneAdditionInDropOrder)
{
    const QString collection = serverIds(QStringLiteral("BoxSet")).front();
    const int row = rowOf("Tab.collection(id=" + collection);
    ASSERT_GE(row, 0);
    const QStringList albums = serverIds(QStringLiteral("MusicAlbum")).mid(5, 3);
    // The albums come from positions 5, 6 and 7 and are dropped as 7, 5, 6. That is neither
    // ascending nor descending, so sorting anywhere on the way would show up in the request.
    const QStringList dropped{albums[2], albums[0], albums[1]};
    const QString path = QStringLiteral("/Collections/") + collection + QStringLiteral("/Items");
    {
        sorvel::testing::CapturedLog capture;
        dropAndWait(row, model::AlbumId::kContentType, payload(dropped));
        EXPECT_EQ(sorvel::shell::testing::logTexts(capture, "ContentView"),
                  QStringList{QStringLiteral("Dropped 3 album(s) onto collection.id=") + collection});
    }
    const auto sent = posts(path);
    // One request for three albums; the ASSERT also guards the front() call below.
    ASSERT_EQ(sent.size(), 1u);
    // Accepts the query key in either spelling. If both are missing the value is an empty string,
    // which cannot equal the joined ids.
    EXPECT_EQ(
        queryValue(sent.front(), QStringLiteral("ids")).value_or(queryValue(sent.front(), QStringLiteral("Ids")).value_or(QString{})),
        dropped.join(u','));
    EXPECT_TRUE(app->alertText().isEmpty()) << app->alertText().toStdString();
    // The collection was synced back: the albums are in the store.
    QStringList stored;
    for (const auto& album : store().reads().collectionAlbums(collection))
        stored << album.id.value_or(QString{});
    for (const QString& id : dropped)
        EXPECT_TRUE(stored.contains(id)) << id.toStdString();
}

TEST_F(SidebarActionTest, ARefusedAdditionIsShownWithTheError)
{
    const QString collection = serverIds(QStringLiteral("BoxSet")).front();
    const QString playlist = serverIds(QStringLiteral("Playlist")).front();
    struct Case {
        QString customizationId;
        const char* format;
        QString itemType;
        QString pathPattern;
        const char* alert;
    };
    const std::vector<Case> cases{
        {"Tab.collection(id=" + collection, model::AlbumId::kContentType, QStringLiteral("MusicAlbum"),
         QStringLiteral("^/Collections/.*/Items$"), "Could not add to collection: "},
        {"Tab.playlist(id=" + playlist, model::TrackId::kContentType, QStringLiteral("Audio"), QStringLiteral("^/Playlists/.*/Items$"),
         "Could not add to playlist: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        // Clears the previous case's alert, so a leftover text cannot satisfy this one.
        app->setAlertText({});
        // Set before the drop, so that the POST it triggers is answered with status 500.
        fault({{QStringLiteral("path"), c.pathPattern},
               {QStringLiteral("method"), QStringLiteral("POST")},
               {QStringLiteral("status"), 500}});
        const int row = rowOf(c.customizationId);
        ASSERT_GE(row, 0);
        dropAndWait(row, c.format, payload({serverIds(c.itemType).at(7)}));
        EXPECT_TRUE(app->alertText().startsWith(QString::fromUtf8(c.alert))) << app->alertText().toStdString();
        // The alert must be longer than its prefix: "Could not add to playlist: " alone fails,
        // because the error itself has to follow.
        EXPECT_GT(app->alertText().size(), static_cast<qsizetype>(qstrlen(c.alert)));
    }
}

TEST_F(SidebarActionTest, RowMenusPlayWhatTheirRowNames)
{
    using playback::PlayingBackFrom;
    auto& playback = app->sessionState()->playbackManager();
    const auto queued = [&] { return session::testing::handedOver(playback); };
    // Expected play order for a collection: albums in the order given, each one's tracks in the
    // store's sorted order.
    const auto trackIds = [&](const std::vector<model::Album>& albums) {
        QStringList ids;
        for (const auto& album : albums)
            for (const auto& track : store().reads().sortedTracks(*album.id))
                ids << *track.id;
        return ids;
    };

    const QString playlist = serverIds(QStringLiteral("Playlist")).front();
    QStringList playlistTracks;
    for (const auto& item : store().reads().playlistItems(playlist))
        playlistTracks << item.trackId.value_or(QString{});
    // Two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(playlistTracks.isEmpty());
    sidebar->play(rowOf("Tab.playlist(id=" + playlist));
    EXPECT_EQ(queued(), playlistTracks);
    EXPECT_EQ(playback.playingBackFrom(), PlayingBackFrom::playlist(playlist));

    const QString collection = serverIds(QStringLiteral("BoxSet")).front();
    const QStringList collectionTracks = trackIds(store().reads().collectionAlbums(collection));
    ASSERT_FALSE(collectionTracks.isEmpty());
    sidebar->play(rowOf("Tab.collection(id=" + collection));
    EXPECT_EQ(queued(), collectionTracks);
    sidebar->shuffle(rowOf("Tab.collection(id=" + collection));
    QStringList shuffled = queued();
    EXPECT_EQ(shuffled.size(), collectionTracks.size());
    // Sorting copies of both lists compares them as sets that keep duplicates. The order itself is
    // not asserted to differ, since a shuffle may return the original one.
    QStringList sortedShuffled = shuffled, sortedTracks = collectionTracks;
    sortedShuffled.sort();
    sortedTracks.sort();
    EXPECT_EQ(sortedShuffled, sortedTracks) << "the same tracks, albums in another order";

    const QString favourite = serverIds(QStringLiteral("Audio")).at(3);
    // Marks a track in the local store first, so the favourites row has at least one known track
    // to play.
    ASSERT_TRUE(store().localEdits().setFavorite(model::Entity::Track, favourite, true, QDateTime::currentDateTimeUtc()));
    sidebar->play(rowOf(QStringLiteral("Tab.favoriteTracks")));
    const QStringList favourites = queued();
    EXPECT_TRUE(favourites.contains(favourite));
    for (const QString& id : favourites)
        EXPECT_TRUE(store().reads().track(id)->isFavorite) << id.toStdString();
    EXPECT_EQ(playback.playingBackFrom(), PlayingBackFrom::favorites());

    // Nothing is downloaded: the queue stays as it was.
    sidebar->play(rowOf(QStringLiteral("Tab.downloads")));
    EXPECT_EQ(queued(), favourites);

    // A playlist's Download marks it; its row offers Download no more once the list has read the mark.
    // The favourites' row has no Download.
    EXPECT_FALSE(sidebar->index(rowOf(QStringLiteral("Tab.favoriteTracks"))).data(SidebarModel::CanDownloadRole).toBool());
    const auto offersDownload = [&] {
        return sidebar->index(rowOf("Tab.playlist(id=" + playlist)).data(SidebarModel::CanDownloadRole).toBool();
    };
    // Without this the wait at the end would pass at once, even if Download changed nothing.
    ASSERT_TRUE(offersDownload());
    sidebar->download(rowOf("Tab.playlist(id=" + playlist));
    // Read with no event processing in between, so the mark must be in the store by the time
    // download() returns.
    const auto marked = store().reads().playlist(playlist);
    ASSERT_TRUE(marked);
    EXPECT_TRUE(marked->markedForDownloadAt.has_value());
    while (offersDownload())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

TEST_F(SidebarActionTest, SelectionAndStacksOutliveASignOut)
{
    const QString playlist = serverIds(QStringLiteral("Playlist")).front();
    const int row = rowOf("Tab.playlist(id=" + playlist);
    ASSERT_GE(row, 0);
    sidebar->activate(row);
    // An album's page has no row of its own: the playlist's row stays marked under it.
    const ActiveView album = ActiveView::album(std::nullopt, serverIds(QStringLiteral("MusicAlbum")).front(), std::nullopt);
    routes.navigate(album);

    QCoro::waitFor(app->signOut());
    // The account's rows go with it once the wipe is announced.
    while (rowOf("Tab.playlist(id=" + playlist) >= 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // No row is left to mark, yet the route manager keeps the selected section. That is what lets
    // the selection return after the next sign-in.
    EXPECT_EQ(sidebar->selectedRow(), -1);
    EXPECT_EQ(routes.selected(), SectionValue::playlist(playlist));

    QCoro::waitFor(app->signIn(*credentials));
    QCoro::waitFor(app->sessionState()->syncManager()->sync());
    while (rowOf("Tab.playlist(id=" + playlist) < 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(routes.selected(), SectionValue::playlist(playlist));
    // Compared with a fresh lookup, not the row number from before the sign-out, since the rebuilt
    // list may place the playlist elsewhere.
    EXPECT_EQ(sidebar->selectedRow(), rowOf("Tab.playlist(id=" + playlist));
    // The stack holds just the album page; the playlist's own page is the section and not an
    // entry.
    EXPECT_EQ(routes.playlistsStack()->values(), QList{album});
}
