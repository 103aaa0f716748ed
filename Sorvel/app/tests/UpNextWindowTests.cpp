// The up-next pane in the real window over a queue of 100,000 items (the demo library over and over):
// only the rows near the view are read, also after a jump by the scroll bar, and a right click opens the
// song menu, whose "Play next" queues the row's track.

#include "testing/window/ContrastWalk.h"
#include "testing/window/WindowFixture.h"

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/nowplaying/UpNextModel.h"
#include "Sorvel/playback/Playback.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/shell/FirstSyncController.h"
#include "Sorvel/shell/tools/FakePortal.h"

#include <QtQml/QQmlProperty>
#include <QtQuickTest/quicktest.h>

#include <optional>

using namespace sorvel;
using namespace sorvel::app;
using player::PlaybackStatus;

namespace {

class UpNextWindowTest : public app::testing::WindowFixture {
protected:
    QStringList serverArguments() const override { return {QStringLiteral("--demo")}; }
    playback::PlaybackManager& manager() { return root->appState().sessionState()->playbackManager(); }

    /// Plays the queue, pauses it at its first item and opens up next; the list, or null when it is not shown.
    QQuickItem* pausedWithUpNextOpen(const std::vector<model::Track>& queue)
    {
        manager().play(queue, 0, std::nullopt);
        if (!waitUntil(&manager(), SIGNAL(playbackStatusChanged()),
                       [&] { return manager().playbackStatus() == PlaybackStatus::Playing; }))
            return nullptr;
        manager().yield(playback::PlayerCommand::pause());
        manager().waitForCommands();
        click(visibleNamed(window->contentItem(), QStringLiteral("queueButton")));
        return find("upNextList");
    }

    /// Waits until every row of up next has its track read. The reads go by batches, one per change of
    /// the list: rows queued at the top are read after the rows below them.
    static bool waitForEveryRowRead(nowplaying::UpNextModel* upNext)
    {
        return waitUntil(upNext, SIGNAL(fetched()), [upNext] {
            for (int row = 0; row < upNext->count(); ++row) {
                if (!upNext->rowData(row))
                    return false;
            }
            return true;
        });
    }
};

} // namespace

TEST_F(UpNextWindowTest, AHundredThousandItemQueueReadsTheRowsItShowsAndItsRowsHaveTheSongMenu)
{
    open();
    signIn();
    start();
    ASSERT_TRUE(waitForContent("contentView"));
    auto* gate = window->findChild<shell::FirstSyncController*>();
    ASSERT_TRUE(gate);
    ASSERT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));

    const auto library = store().reads().fetch<model::Track>(model::FetchRequest::of(model::Entity::Track));
    ASSERT_FALSE(library.empty());
    std::vector<model::Track> queue;
    queue.reserve(100'000);
    for (std::size_t i = 0; queue.size() < 100'000; ++i)
        queue.push_back(library[i % library.size()]);
    auto* list = pausedWithUpNextOpen(queue);
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil(list, SIGNAL(countChanged()), [&] { return list->property("count").toInt() == 99'999; }));
    nowplaying::UpNextModel* upNext = root->upNext();
    ASSERT_TRUE(waitUntil(upNext, SIGNAL(fetched()), [&] { return upNext->rowData(0).has_value(); }));
    EXPECT_LT(upNext->readCount(), 400) << "only the rows near the view are read";
    ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));

    // A press on the scroll bar halfway down jumps there; the rows shown there get their tracks.
    const auto shownRow = [&] {
        int row = -1;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, 8.0),
                                  Q_ARG(qreal, list->property("contentY").toDouble() + 28));
        return row;
    };
    const QPointF bar = list->mapToScene(QPointF{list->width() - 3, list->height() / 2});
    QTest::mouseClick(window, Qt::LeftButton, {}, bar.toPoint());
    ASSERT_TRUE(waitUntil(list, SIGNAL(contentYChanged()), [&] { return shownRow() >= 40'000; }));
    const int row = shownRow();
    ASSERT_LE(row, 60'000);
    ASSERT_TRUE(waitUntil(upNext, SIGNAL(fetched()), [&] { return upNext->rowData(row).has_value(); }));
    EXPECT_FALSE(upNext->isRead(row + 20'000)) << "rows far from the view stay unread";

    // A right click on that row opens the song menu; "Play next" queues its track first.
    auto* rowItem = find(qPrintable(QStringLiteral("upNextRow%1").arg(row)));
    ASSERT_TRUE(rowItem);
    auto* menu = find<QObject>("upNextSongMenu");
    ASSERT_TRUE(menu);
    const QPointF centre = rowItem->mapToScene(QPointF{rowItem->width() / 2, rowItem->height() / 2});
    QTest::mouseClick(window, Qt::RightButton, {}, centre.toPoint());
    ASSERT_TRUE(waitUntil(menu, SIGNAL(openedChanged()), [&] { return menu->property("opened").toBool(); }));
    EXPECT_EQ(menuTexts(menu),
              (QStringList{QStringLiteral("Download"), QString(), QStringLiteral("Play next"), QStringLiteral("Play later"), QString(),
                           QStringLiteral("Favorite"), QStringLiteral("Ignore"), QString(), QStringLiteral("Remove from Up Next"),
                           QString(), QStringLiteral("Go to album"), QStringLiteral("Go to album artist")}));
    // A ring marks the row the menu acts on; its entries are the style's (labels after one icon column,
    // left-aligned), and the menu keeps clear of the window's edge.
    auto* ring = findItem(rowItem, QLatin1String("menuRing"));
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
    auto* popup = menu->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(popup);
    const QRectF menuArea = popup->mapRectToScene(QRectF{0, 0, popup->width(), popup->height()});
    EXPECT_LE(menuArea.right(), window->width() - 4.0);
    // It opens left of the pane, beside the row: it covers nothing of the row it acts on, and the ring
    // sits whole inside the window.
    auto* duration = findItem(rowItem, QLatin1String("upNextDuration"));
    ASSERT_TRUE(duration);
    EXPECT_LE(menuArea.right(), duration->mapToScene(QPointF{0, 0}).x());
    EXPECT_LE(menuArea.right(), rowItem->mapToScene(QPointF{0, 0}).x()) << "beside the row, not over it";
    EXPECT_LE(ring->mapToScene(QPointF{ring->width(), 0}).x(), window->width() - 1.0);
    std::optional<qreal> labelsLeft;
    for (const QString& text : {QStringLiteral("Download"), QStringLiteral("Play next"), QStringLiteral("Ignore"),
                                QStringLiteral("Remove from Up Next"), QStringLiteral("Go to album")}) {
        SCOPED_TRACE(text.toStdString());
        QQuickItem* entry = menuItem(menu, text);
        ASSERT_TRUE(entry);
        auto* label = findItem(entry, QLatin1String("menuLabel"));
        auto* icon = findItem(entry, QLatin1String("menuIcon"));
        ASSERT_TRUE(label && icon);
        const qreal left = label->mapToScene(QPointF{0, 0}).x();
        EXPECT_GE(left, icon->mapToScene(QPointF{icon->width(), 0}).x()) << "after the icon column";
        EXPECT_FALSE(icon->property("name").toString().isEmpty()) << "the icon the track menu shows for it";
        EXPECT_EQ(label->property("horizontalAlignment").toInt(), int(Qt::AlignLeft));
        if (labelsLeft) {
            EXPECT_DOUBLE_EQ(left, *labelsLeft) << "every label starts at the same place";
        }
        labelsLeft = left;
    }
    const QString trackId = upNext->itemId(row);
    click(menuItem(menu, QStringLiteral("Play next")));
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(queueItemsChanged()),
                          [&] { return !manager().upNextItems().empty() && manager().upNextItems().front().id == trackId; }));
    ASSERT_TRUE(waitUntil(upNext, SIGNAL(countChanged()), [&] { return upNext->count() == 100'000; }));
    EXPECT_EQ(upNext->itemId(0), trackId);

    // A favourite's menu shows it with a check mark beside "Favorite" (the title stays); "Ignore" has none.
    const QString shownId = rowItem->property("trackId").toString();
    const auto favourite = store().reads().track(shownId);
    ASSERT_TRUE(favourite);
    if (!favourite->isFavorite)
        QCoro::waitFor(root->appState().toggleFavorite(*favourite));
    ASSERT_TRUE(store().reads().track(shownId)->isFavorite);
    QTest::mouseClick(window, Qt::RightButton, {},
                      rowItem->mapToScene(QPointF{rowItem->width() / 2, rowItem->height() / 2}).toPoint());
    ASSERT_TRUE(waitUntil(menu, SIGNAL(openedChanged()), [&] { return menu->property("opened").toBool(); }));
    const auto iconOf = [&](const QString& entry) {
        QQuickItem* item = menuItem(menu, entry);
        QQuickItem* icon = item ? findItem(item, QLatin1String("menuIcon")) : nullptr;
        return icon ? icon->property("name").toString() : QStringLiteral("(none)");
    };
    EXPECT_EQ(iconOf(QStringLiteral("Favorite")), QStringLiteral("checkmark"));
    EXPECT_NE(iconOf(QStringLiteral("Ignore")), QStringLiteral("checkmark"));
    QTest::keyClick(window, Qt::Key_Escape);
}

// The rows take keys and clicks as the song tables do: a left click selects, a right click opens the menu
// and leaves the selection, Return plays the selected row and keypad Enter does not.
TEST_F(UpNextWindowTest, RowsTakeReturnAndClicksAsTheSongTablesDo)
{
    openSynced();
    auto library = store().reads().fetch<model::Track>(model::FetchRequest::of(model::Entity::Track));
    ASSERT_GE(library.size(), 6u);
    library.resize(6);
    auto* list = pausedWithUpNextOpen(library);
    ASSERT_TRUE(list);
    nowplaying::UpNextModel* upNext = root->upNext();
    ASSERT_TRUE(waitUntil(list, SIGNAL(countChanged()), [&] { return list->property("count").toInt() == 5; }));
    ASSERT_TRUE(waitForEveryRowRead(upNext));
    ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
    const auto clickRow = [&](int row, Qt::MouseButton button) {
        auto* item = find(qPrintable(QStringLiteral("upNextRow%1").arg(row)));
        ASSERT_TRUE(item);
        QTest::mouseClick(window, button, {}, item->mapToScene(QPointF{item->width() / 2, item->height() / 2}).toPoint());
    };
    clickRow(1, Qt::LeftButton);
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);
    auto* menu = find<QObject>("upNextSongMenu");
    ASSERT_TRUE(menu);
    clickRow(3, Qt::RightButton);
    ASSERT_TRUE(waitUntil(menu, SIGNAL(openedChanged()), [&] { return menu->property("opened").toBool(); }));
    EXPECT_EQ(list->property("currentIndex").toInt(), 1) << "a right click does not select";
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil(menu, SIGNAL(visibleChanged()), [&] { return !menu->property("visible").toBool(); }));

    const std::optional<QString> playing = manager().currentTrackId();
    const QString selected = upNext->itemId(1);
    QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier);
    manager().waitForCommands();
    EXPECT_TRUE(manager().currentTrackId() == playing) << "keypad Enter plays nothing";
    QTest::keyClick(window, Qt::Key_Return);
    manager().waitForCommands();
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(currentTrackChanged()), [&] { return manager().currentTrackId() == selected; }));
    manager().yield(playback::PlayerCommand::pause());
    manager().waitForCommands();
}

// The pane's header is as high as the section's toolbar, its divider on the same line; under it the track
// playing now with the playing mark, then rows at the track lists' measures, 16 px in from both sides.
// "Remove from Up Next" takes out its row, Clear empties what was queued (the rest of the album stays),
// and the close button puts the pane away.
TEST_F(UpNextWindowTest, PaneHeaderClearsWhatWasQueuedAndClosesAndItsRowsKeepTheTrackListMeasures)
{
    openSynced();
    auto library = store().reads().fetch<model::Track>(model::FetchRequest::of(model::Entity::Track));
    ASSERT_GE(library.size(), 8u);
    std::vector<model::Track> album(library.begin(), library.begin() + 6);
    auto* list = pausedWithUpNextOpen(album);
    ASSERT_TRUE(list);
    nowplaying::UpNextModel* upNext = root->upNext();
    for (const auto& queued : {library[6], library[7]})
        root->appState().playback().playNext(queued);
    ASSERT_TRUE(waitUntil(list, SIGNAL(countChanged()), [&] { return list->property("count").toInt() == 7; }));
    ASSERT_TRUE(waitForEveryRowRead(upNext));
    ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));

    auto* pane = find("upNextPane");
    auto* header = find("upNextHeader");
    auto* toolbar = visibleNamed(window->contentItem(), QStringLiteral("sectionToolbar"));
    ASSERT_TRUE(pane && header && toolbar);
    EXPECT_EQ(header->height(), 44.0);
    const auto bottomOf = [](QQuickItem* item) { return item->mapToScene(QPointF{0, item->height()}).y(); };
    EXPECT_DOUBLE_EQ(bottomOf(header), bottomOf(toolbar)) << "one divider line across the window";
    EXPECT_TRUE(find("upNextDivider")->isVisible());
    auto* current = find("upNextCurrent");
    ASSERT_TRUE(current && current->isVisible());
    EXPECT_EQ(findItem(current, QLatin1String("upNextTitle"))->property("text").toString(), album[0].displayName());
    // The track playing now has the track lists' playing mark over its cover; the rows to come have none.
    auto* mark = findItem(current, QLatin1String("upNextPlayingMark"));
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->mapRectToScene(QRectF{0, 0, mark->width(), mark->height()}),
              findItem(current, QLatin1String("upNextCover"))->mapRectToScene(QRectF{0, 0, 32, 32}));
    EXPECT_FALSE(
        findItem(visibleNamed(window->contentItem(), QStringLiteral("upNextRow0")), QLatin1String("upNextPlayingMark"))->isVisible());

    const qreal paneLeft = pane->mapToScene(QPointF{0, 0}).x(), paneRight = pane->mapToScene(QPointF{pane->width(), 0}).x();
    for (int row : {0, 3}) {
        SCOPED_TRACE(row);
        auto* item = visibleNamed(window->contentItem(), QStringLiteral("upNextRow%1").arg(row));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->height(), 44.0);
        auto* cover = findItem(item, QLatin1String("upNextCover"));
        auto* duration = findItem(item, QLatin1String("upNextDuration"));
        ASSERT_TRUE(cover && duration);
        EXPECT_TRUE(cover->isVisible()) << "the row shows its track";
        EXPECT_EQ(cover->width(), 32.0);
        EXPECT_EQ(cover->height(), 32.0);
        EXPECT_EQ(cover->property("radius").toReal(), 4.0);
        EXPECT_DOUBLE_EQ(cover->mapToScene(QPointF{0, 0}).x() - paneLeft, 16.0);
        EXPECT_NEAR(paneRight - duration->mapToScene(QPointF{duration->width(), 0}).x(), 16.0, 0.5);
    }

    // Remove from Up Next on the second queued track.
    auto* menu = find<QObject>("upNextSongMenu");
    auto* second = visibleNamed(window->contentItem(), QStringLiteral("upNextRow1"));
    ASSERT_TRUE(menu && second);
    const QString removed = upNext->itemId(1);
    QTest::mouseClick(window, Qt::RightButton, {}, second->mapToScene(QPointF{second->width() / 2, second->height() / 2}).toPoint());
    ASSERT_TRUE(waitUntil(menu, SIGNAL(openedChanged()), [&] { return menu->property("opened").toBool(); }));
    {
        // Beside the row it acts on, never over it.
        auto* popup = menu->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(popup);
        const QRectF menuArea = popup->mapRectToScene(QRectF{0, 0, popup->width(), popup->height()});
        const QRectF rowArea = second->mapRectToScene(QRectF{0, 0, second->width(), second->height()});
        EXPECT_FALSE(menuArea.intersects(rowArea)) << "menu " << menuArea.x() << "," << menuArea.y();
    }
    click(menuItem(menu, QStringLiteral("Remove from Up Next")));
    ASSERT_TRUE(waitUntil(upNext, SIGNAL(countChanged()), [&] { return upNext->count() == 6; }));
    EXPECT_EQ(manager().upNextItems().size(), 1u);
    EXPECT_NE(manager().upNextItems().front().id, removed);

    // Clear: the queued track goes, the rest of the album stays; then there is nothing to clear, and only
    // then does Clear look disabled, its tooltip saying why.
    auto* clear = find("upNextClear");
    ASSERT_TRUE(clear);
    EXPECT_TRUE(clear->isEnabled());
    EXPECT_DOUBLE_EQ(clear->opacity(), 1.0) << "drawn enabled";
    click(clear);
    ASSERT_TRUE(waitUntil(upNext, SIGNAL(countChanged()), [&] { return upNext->count() == 5; }));
    EXPECT_TRUE(manager().upNextItems().empty());
    EXPECT_EQ(manager().upcomingItems().size(), 5u);
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_LT(clear->opacity(), 1.0) << "drawn disabled";
    auto* holder = find("upNextClearHolder");
    ASSERT_TRUE(holder);
    const auto tipOf = [&](const char* name) { return QQmlProperty(holder, QString::fromLatin1(name), qmlContext(holder)).read(); };
    QTest::mouseMove(window, holder->mapToScene(QPointF{holder->width() / 2, holder->height() / 2}).toPoint());
    auto* tip = tipOf("ToolTip.toolTip").value<QObject*>();
    ASSERT_TRUE(tip);
    ASSERT_TRUE(waitUntil(tip, SIGNAL(openedChanged()), [&] { return tip->property("opened").toBool(); }));
    EXPECT_TRUE(tipOf("ToolTip.visible").toBool());
    EXPECT_EQ(tip->property("text").toString(), QStringLiteral("Nothing you queued is left to clear."));
    QTest::mouseMove(window, QPoint{1, 1});

    click(find("upNextClose"));
    EXPECT_FALSE(root->appState().showUpNextInspector());
    EXPECT_FALSE(pane->isVisible());
}

namespace {

/// Up next under a stand-in desktop portal, which turns the window light or dark live.
class UpNextLookTest : public UpNextWindowTest {
protected:
    void SetUp() override
    {
        UpNextWindowTest::SetUp();
        portalService = useOwnPortal();
    }
    /// Every text of the pane (its secondary ones too) reads at 4.5:1 on what it is drawn on.
    void expectPaneReadable(QQuickItem* pane, const char* scheme)
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        app::testing::ContrastWalk walk{window};
        const auto found = walk.run();
        for (const auto& each : found) {
            const bool inPane = each.item && (each.item == pane || pane->isAncestorOf(each.item));
            EXPECT_FALSE(inPane) << scheme << ": " << each.what.toStdString() << " at " << each.ratio << ":1";
        }
    }

    QString portalService;
};

} // namespace

TEST_F(UpNextLookTest, ThePanesTextsReadOnItsOwnColourInLightAndDark)
{
    shell::tools::FakePortal portal{2, shell::tools::FakePortal::Options{false, portalService}};
    ASSERT_TRUE(portal.running());
    openSynced();
    ASSERT_TRUE(waitForPortalScheme(false));
    auto library = store().reads().fetch<model::Track>(model::FetchRequest::of(model::Entity::Track));
    ASSERT_GE(library.size(), 6u);
    library.resize(6);
    auto* list = pausedWithUpNextOpen(library);
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil(list, SIGNAL(countChanged()), [&] { return list->property("count").toInt() == 5; }));
    ASSERT_TRUE(waitForEveryRowRead(root->upNext()));
    ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
    auto* pane = find("upNextPane");
    ASSERT_TRUE(pane && pane->isVisible());
    auto* artists = findItem(visibleNamed(window->contentItem(), QStringLiteral("upNextRow0")), QLatin1String("upNextArtists"));
    ASSERT_TRUE(artists && !artists->property("text").toString().isEmpty()) << "a secondary text to measure";

    ASSERT_NO_FATAL_FAILURE(expectPaneReadable(pane, "light"));
    // On the window colour the secondary text keeps the caption's margin, not only text's 4.5:1.
    const QColor surface = window->color();
    const QColor ink = artists->property("color").value<QColor>();
    EXPECT_DOUBLE_EQ(artists->opacity(), 1.0);
    EXPECT_GE(shell::ColorScheme::contrast(ink, surface), 5.5) << ink.name().toStdString() << " on " << surface.name().toStdString();
    ASSERT_TRUE(portal.setScheme(1));
    ASSERT_TRUE(waitForPortalScheme(true));
    ASSERT_NO_FATAL_FAILURE(expectPaneReadable(pane, "dark"));
    EXPECT_GE(shell::ColorScheme::contrast(artists->property("color").value<QColor>(), window->color()), 5.5);
}
