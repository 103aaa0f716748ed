// The real window over the test server's library: the search field's suggestions, the songs table and
// the two track sheets, driven by keys and clicks.

#include "testing/window/WindowFixture.h"

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/shell/FirstSyncController.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/shell/SidebarModel.h"

#include <QTest>

using namespace sorvel;
using namespace sorvel::app;

namespace {

class TracksWindowTest : public app::testing::WindowFixture {
protected:
    void openSynced()
    {
        auto* gate = openSignedIn();
        ASSERT_TRUE(gate);
        ASSERT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));
    }
    QQuickItem* currentHost() const
    {
        for (int i = 0; i < shell::RouteManager::StackCount; ++i) {
            QQuickItem* host = find(("navigationHost" + std::to_string(i)).c_str());
            if (host && host->property("current").toBool())
                return host;
        }
        return nullptr;
    }
    /// Waits for the event loop until `done` holds (each turn handles what arrived).
    template <class Done>
    bool waitFor(Done done)
    {
        for (int turns = 0; turns < 100000 && !done(); ++turns)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return done();
    }
    /// The list of the suggestions under `field` (they live in the window's overlay).
    static QObject* suggestionsList(QQuickItem* field)
    {
        for (QQuickItem* child : field->childItems())
            if (auto* loaded = child->property("item").value<QObject*>())
                if (auto* list = loaded->findChild<QObject*>(QStringLiteral("suggestionsList")))
                    return list;
        return nullptr;
    }
};

TEST_F(TracksWindowTest, TypingInTheSearchFieldShowsSuggestionsAndDownAndReturnOpenOne)
{
    openSynced();
    // A term that names an album: its first word, typed as a person types it.
    QString term;
    for (const auto& album : persistence->store().reads().fetch<model::Album>(model::FetchRequest::of(model::Entity::Album))) {
        const QString first = album.name.value_or(QString{}).section(u' ', 0, 0);
        bool plain = first.size() >= 3;
        for (const QChar c : first)
            plain = plain && c.isLetter() && c.unicode() < 128;
        if (plain) {
            term = first.left(4);
            break;
        }
    }
    ASSERT_FALSE(term.isEmpty());

    QQuickItem* host = currentHost();
    ASSERT_TRUE(host);
    QQuickItem* field = findItem(host, QLatin1String("searchField"));
    ASSERT_TRUE(field);
    click(field);
    for (const QChar c : term)
        QTest::keyClick(window.data(), c.toLatin1());
    QObject* list = nullptr;
    ASSERT_TRUE(waitFor([&] {
        list = suggestionsList(field);
        return list && list->property("count").toInt() > 0 && list->property("visible").toBool();
    })) << term.toStdString();

    auto* stack = root->routeManager().stack(root->routeManager().selectedStackIndex());
    const int depth = stack->depth();
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_EQ(list->property("currentIndex").toInt(), 0);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_EQ(stack->depth(), depth + 1);
    const auto opened = stack->at(stack->depth() - 1);
    EXPECT_TRUE(opened.kind() == shell::Destination::Artist || opened.kind() == shell::Destination::Album)
        << opened.toString().toStdString();
    EXPECT_FALSE(list->property("visible").toBool()) << "the suggestions go once a row is opened";
}

TEST_F(TracksWindowTest, ADoubleClickOnASongsRowPlaysIt)
{
    openSynced();
    clickSidebarRow("Songs");
    QQuickItem* host = currentHost();
    QQuickItem* table = nullptr;
    ASSERT_TRUE(waitFor([&] {
        table = findItem(host, QLatin1String("songsTable"));
        return table && table->property("rows").toInt() > 3;
    }));
    // The third row's title cell.
    const QPoint point = table->mapToScene(QPointF{table->width() / 2, 32 * 2 + 16}).toPoint();
    auto* model = table->property("model").value<QObject*>();
    ASSERT_TRUE(model);
    QString wanted;
    QMetaObject::invokeMethod(model, "trackIdForRow", Q_RETURN_ARG(QString, wanted), Q_ARG(int, 2));
    ASSERT_FALSE(wanted.isEmpty());

    auto& playback = root->appState().sessionState()->playbackManager();
    QTest::mouseDClick(window.data(), Qt::LeftButton, Qt::NoModifier, point);
    playback.waitForCommands();
    ASSERT_TRUE(waitUntil(&playback, SIGNAL(currentTrackChanged()),
                          [&] { return playback.currentTrack() && playback.currentTrack()->id == wanted; }));
}

TEST_F(TracksWindowTest, TheAddToPlaylistSheetSendsOneRequestAndTheDetailSheetShowsTheTrack)
{
    openSynced();
    const auto tracks = persistence->store().reads().fetch<model::Track>(model::FetchRequest::of(model::Entity::Track));
    ASSERT_FALSE(tracks.empty());
    const QString trackId = *tracks.front().id;
    const auto playlists = persistence->store().reads().fetch<model::Playlist>(model::FetchRequest::of(model::Entity::Playlist));
    ASSERT_FALSE(playlists.empty());
    const model::Playlist& playlist = playlists.front();
    const std::size_t entries = persistence->store().reads().playlistItems(*playlist.id).size();

    root->appState().setShowAddToPlaylistSheetForTrack(tracks.front());
    auto* sheet = find<QObject>("addToPlaylistSheet");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil(sheet, SIGNAL(openedChanged()), [&] { return sheet->property("opened").toBool(); }));
    auto* contentItem = sheet->property("contentItem").value<QQuickItem*>();
    QQuickItem* row = nullptr;
    const QString rowName = "playlistRow:" + playlist.name.value_or(QStringLiteral("Untitled playlist"));
    ASSERT_TRUE(waitFor([&] { return (row = findItem(contentItem, QLatin1String(rowName.toUtf8()))) != nullptr; }));
    click(row);
    auto* footer = sheet->property("footer").value<QQuickItem*>();
    QQuickItem* add = findItem(footer, QLatin1String("addButton"));
    ASSERT_TRUE(add);
    ASSERT_TRUE(add->isEnabled());
    click(add);
    EXPECT_TRUE(!root->appState().showAddToPlaylistSheetForTrack()) << "the sheet closes at once";
    ASSERT_TRUE(waitUntil(persistence.get(), SIGNAL(tablesChanged(sorvel::model::StoreChange)),
                          [&] { return persistence->store().reads().playlistItems(*playlist.id).size() == entries + 1; }));
    const QString path = "/Playlists/" + *playlist.id + "/Items";
    int posts = 0;
    for (const auto& request : server->requests())
        posts += request.value(QStringLiteral("path")).toString() == path
                 && request.value(QStringLiteral("method")).toString() == QLatin1String("POST");
    EXPECT_EQ(posts, 1) << "one request";

    // Details: the track's id in the first row; Close clears the flag.
    root->appState().setShowTrackInfoSheet(tracks.front());
    auto* details = find<QObject>("trackInfoSheet");
    ASSERT_TRUE(details);
    ASSERT_TRUE(waitUntil(details, SIGNAL(openedChanged()), [&] { return details->property("opened").toBool(); }));
    QQuickItem* idRow = nullptr;
    auto* list = details->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(waitFor([&] { return (idRow = findItem(list, QLatin1String("detail:ID"))) != nullptr; }));
    EXPECT_EQ(findItem(idRow, QLatin1String("detailValue"))->property("text").toString(), trackId);
    QTest::keyClick(window.data(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil(details, SIGNAL(openedChanged()), [&] { return !details->property("opened").toBool(); }));
    EXPECT_TRUE(!root->appState().showTrackInfoSheet());
}

} // namespace
