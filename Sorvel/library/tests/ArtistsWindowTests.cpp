// The artist, genre and library screens in the real window, reached by clicks as a person does, over
// the demo library and over an empty one.

#include "testing/window/WindowFixture.h"

#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/shell/SidebarModel.h"

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

using namespace sorvel;

namespace {

class ArtistsWindow : public app::testing::WindowFixture {
protected:
    QStringList serverArguments() const override { return arguments; }

    void openMainWindow()
    {
        auto* gate = openSignedIn();
        ASSERT_TRUE(gate);
        ASSERT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));
    }

    /// The page the selected section shows: its top pushed page, else its root page (a Loader).
    QQuickItem* shownPage() const
    {
        for (int i = 0; i < shell::RouteManager::StackCount; ++i) {
            QQuickItem* host = find(("navigationHost" + std::to_string(i)).c_str());
            if (!host || !host->property("current").toBool())
                continue;
            QQuickItem* pages = findItem(host, QLatin1String("pages"));
            return pages && pages->property("depth").toInt() > 0 ? pages->property("currentItem").value<QQuickItem*>()
                                                                 : findItem(host, QLatin1String("rootPage"));
        }
        return nullptr;
    }
    QString heading() const
    {
        QQuickItem* page = shownPage();
        return page ? page->property("heading").toString() : QString{};
    }
    /// The first visible item whose name starts with `name` on the shown page, once the page lays one out.
    QQuickItem* waitForItem(const char* name)
    {
        QQuickItem* found = nullptr;
        while (!(found = visibleItem(shownPage(), QLatin1String(name))))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return found;
    }
    static QQuickItem* visibleItem(QQuickItem* item, QLatin1String name)
    {
        if (!item || !item->isVisible())
            return nullptr;
        if (item->objectName().startsWith(name) && item->width() > 0)
            return item;
        for (QQuickItem* child : item->childItems())
            if (auto* found = visibleItem(child, name))
                return found;
        return nullptr;
    }

    /// The toolbar's title of the selected section.
    QQuickItem* sectionTitle() const
    {
        for (int i = 0; i < shell::RouteManager::StackCount; ++i) {
            QQuickItem* host = find(("navigationHost" + std::to_string(i)).c_str());
            if (host && host->property("current").toBool())
                return findItem(host, QLatin1String("sectionTitle"));
        }
        return nullptr;
    }
    static QRectF sceneRect(QQuickItem* item) { return item->mapRectToScene(QRectF{0, 0, item->width(), item->height()}); }

    QStringList arguments{QStringLiteral("--demo")};
};

TEST_F(ArtistsWindow, AnArtistRowOpensTheArtistPageAGenreRowItsPageAndBackReturns)
{
    openMainWindow();
    clickSidebarRow("Artists");
    EXPECT_EQ(heading(), QStringLiteral("Artists"));
    QQuickItem* row = waitForItem("artistRow");
    const QString name = row->property("name").toString();
    ASSERT_FALSE(name.isEmpty());
    // The empty space after the name (short of the scroll bar) is the row's too.
    const QPointF end = row->mapToScene(QPointF{row->width() - 40, row->height() / 2});
    QTest::mouseClick(window, Qt::LeftButton, {}, end.toPoint());
    settle();
    EXPECT_EQ(heading(), name);
    auto* artist = shownPage()->findChild<QObject*>(QStringLiteral("artistPageModel"));
    ASSERT_TRUE(artist);
    EXPECT_TRUE(artist->property("found").toBool());
    // Play and Shuffle share their row evenly, whatever their texts.
    QQuickItem* play = waitForItem("playButton");
    QQuickItem* shuffle = waitForItem("shuffleButton");
    EXPECT_GT(play->width(), 100);
    EXPECT_NEAR(play->width(), shuffle->width(), 1.0);

    // The header names the artist at rest, in a round picture; the toolbar does not repeat the name.
    QQuickItem* header = waitForItem("artistHeader");
    EXPECT_EQ(findItem(header, QLatin1String("headerTitle"))->property("text").toString(), name);
    QQuickItem* picture = findItem(header, QLatin1String("artistPicture"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->property("radius").toReal(), picture->width() / 2) << "artists are round";
    QQuickItem* toolbarTitle = sectionTitle();
    ASSERT_TRUE(toolbarTitle);
    EXPECT_EQ(toolbarTitle->property("text").toString(), QString{}) << "the name shows once, in the header";

    // The wheel over the top songs scrolls the page, not the songs' columns.
    QQuickItem* flick = waitForItem("artistFlick");
    QQuickItem* songs = waitForItem("topSongs");
    // Columns exactly 300 wide and 2 apart, after a margin of 16; the artwork 40 square with its
    // corners rounded by 4; the title block padded by 6 above and 8 below.
    QQuickItem* grid = findItem(shownPage(), QLatin1String("topSongs"));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->property("cellWidth").toReal(), 302);
    QQuickItem* topSong = waitForItem("topSongRow");
    ASSERT_TRUE(topSong);
    EXPECT_EQ(topSong->width(), 300);
    EXPECT_EQ(topSong->mapToItem(grid, QPointF{0, 0}).x() + grid->property("contentX").toReal() - grid->property("originX").toReal(),
              16);
    QQuickItem* artwork = findItem(topSong, QLatin1String("topSongArtwork"));
    ASSERT_TRUE(artwork);
    EXPECT_EQ(artwork->width(), 40);
    EXPECT_EQ(artwork->height(), 40);
    EXPECT_EQ(artwork->property("radius").toReal(), 4);
    {
        window->grabWindow();
        const QRectF songRect = sceneRect(topSong);
        const QRectF title = sceneRect(findItem(topSong, QLatin1String("topSongTitle")));
        const QRectF second = sceneRect(findItem(topSong, QLatin1String("topSongLine")));
        EXPECT_NEAR(title.top() - songRect.top(), 6, 0.5) << "the padding above the title";
        EXPECT_GE(songRect.bottom() - second.bottom(), 8 + 1 - 0.5) << "the padding below the second line, then the divider";
        EXPECT_LE(title.bottom(), second.top() + 0.5);
    }
    // A wheel turned at a page with nothing to scroll yet is lost.
    QSignalSpy grown{flick, SIGNAL(contentHeightChanged())};
    while (flick->property("contentHeight").toReal() <= flick->height())
        ASSERT_TRUE(grown.wait(60'000)) << "the page has nothing to scroll";
    const QPointF over = songs->mapToScene(QPointF{songs->width() / 2, songs->height() / 2});
    QSignalSpy scrolled{flick, SIGNAL(contentYChanged())};
    QWheelEvent wheel{over, over, QPoint{}, QPoint{0, -240}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false};
    QCoreApplication::sendEvent(window, &wheel);
    while (flick->property("contentY").toReal() <= 0)
        ASSERT_TRUE(scrolled.wait(60'000)) << "the page did not scroll";
    EXPECT_EQ(songs->property("contentX").toReal(), songs->property("originX").toReal());
    // Scrolled on past the header, the toolbar takes up the name.
    while (toolbarTitle->property("text").toString().isEmpty()) {
        ASSERT_TRUE(waitUntil(flick, SIGNAL(movingChanged()), [&] { return !flick->property("moving").toBool(); }));
        const qreal before = flick->property("contentY").toReal();
        if (!toolbarTitle->property("text").toString().isEmpty())
            break;
        ASSERT_LT(before, flick->property("contentHeight").toReal() - flick->height())
            << "the page ended with the header still in view";
        QWheelEvent turn{over, over, QPoint{}, QPoint{0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false};
        QCoreApplication::sendEvent(window, &turn);
        ASSERT_TRUE(waitUntil(flick, SIGNAL(contentYChanged()), [&] { return flick->property("contentY").toReal() != before; }))
            << "the page did not scroll";
    }
    EXPECT_EQ(toolbarTitle->property("text").toString(), name);
    EXPECT_LE(sceneRect(header).bottom(), sceneRect(flick).top() + 0.5) << "the name shows in the toolbar while the header is in view";
    QMetaObject::invokeMethod(flick, "cancelFlick");
    flick->setProperty("contentY", 0);
    EXPECT_EQ(toolbarTitle->property("text").toString(), QString{}) << "back at the top, the header names the artist again";
    // The songs run past the readable column: the arrows page them by whole columns and back (after
    // the wheel: its hand-made event has no time stamp, older than the clicks').
    QQuickItem* back = waitForItem("topSongsBack");
    QQuickItem* forward = waitForItem("topSongsForward");
    ASSERT_TRUE(back && forward);
    ASSERT_TRUE(grid->property("interactive").toBool()) << "the demo artist's songs fill more than the column";
    const qreal origin = grid->property("originX").toReal();
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(forward->isEnabled());
    // Where the grid's edge cuts a column, its texts end at the edge, elided, never cut.
    const auto expectTextsInside = [&](const char* where) {
        // A grab lays the rows out where the scroll left them.
        window->grabWindow();
        const QRectF shown = grid->mapRectToScene(QRectF{0, 0, grid->width(), grid->height()});
        int texts = 0;
        for (QQuickItem* song : grid->property("contentItem").value<QQuickItem*>()->childItems()) {
            if (song->objectName() != QLatin1String("topSongRow") || !song->isVisible())
                continue;
            const QRectF cell = song->mapRectToScene(QRectF{0, 0, song->width(), song->height()});
            if (cell.right() <= shown.left() || cell.left() >= shown.right())
                continue;
            QQuickItem* title = findItem(song, QLatin1String("topSongTitle"));
            ASSERT_TRUE(title);
            if (!title->isVisible() || title->opacity() == 0)
                continue;
            ++texts;
            const QRectF r = title->mapRectToScene(QRectF{0, 0, title->width(), title->height()});
            EXPECT_GE(r.left(), shown.left() - 0.5) << where << ": \"" << title->property("text").toString().toStdString() << "\"";
            EXPECT_LE(r.right(), shown.right() + 0.5) << where << ": \"" << title->property("text").toString().toStdString() << "\"";
            EXPECT_EQ(title->property("elide").toInt(), int(Qt::ElideRight));
            QQuickItem* line = findItem(song, QLatin1String("topSongLine"));
            ASSERT_TRUE(line);
            EXPECT_LE(r.bottom(), line->mapToScene(QPointF{0, 0}).y() + 0.5) << where << ": the line under the title";
        }
        EXPECT_GT(texts, 0) << where;
    };
    expectTextsInside("at the start");
    // At rest the shelf ends at a column's edge: no column is cut through its names.
    {
        const QRectF shown = grid->mapRectToScene(QRectF{0, 0, grid->width(), grid->height()});
        for (QQuickItem* song : grid->property("contentItem").value<QQuickItem*>()->childItems()) {
            if (song->objectName() != QLatin1String("topSongRow") || !song->isVisible())
                continue;
            const QRectF cell = song->mapRectToScene(QRectF{0, 0, song->width(), song->height()});
            if (cell.right() <= shown.left() || cell.left() >= shown.right())
                continue;
            EXPECT_LE(cell.right(), shown.right() + 0.5) << "a column cut at the shelf's edge";
        }
    }
    click(forward);
    expectTextsInside("a page on");
    const qreal paged = grid->property("contentX").toReal() - origin;
    EXPECT_GT(paged, 0);
    const qreal last = grid->property("contentWidth").toReal() - grid->width();
    EXPECT_TRUE(paged == last || std::fmod(paged, 302) == 0) << "whole columns, or the end";
    EXPECT_TRUE(back->isEnabled());
    click(back);
    EXPECT_EQ(grid->property("contentX").toReal(), origin);
    EXPECT_FALSE(back->isEnabled());
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    settle();
    EXPECT_EQ(heading(), QStringLiteral("Artists"));

    clickSidebarRow("Genres");
    row = waitForItem("genreRow");
    const QString title = row->property("title").toString();
    click(row);
    settle();
    EXPECT_EQ(heading(), title);
    auto* genre = shownPage()->findChild<QObject*>(QStringLiteral("genrePageModel"));
    ASSERT_TRUE(genre);
    EXPECT_TRUE(genre->property("found").toBool());
    EXPECT_TRUE(waitForItem("albumCell"));

    // A narrow window shows the Library section: seven links above the newest albums.
    window->resize(640, 800);
    auto* sidebar = &root->sidebarModel();
    ASSERT_TRUE(waitUntil(sidebar, SIGNAL(regularChanged()), [&] { return !sidebar->regular(); }));
    clickSidebarRow("Library");
    EXPECT_EQ(heading(), QStringLiteral("Library"));
    EXPECT_TRUE(waitForItem("albumCell"));
    click(waitForItem("libraryLink"));
    settle();
    EXPECT_EQ(heading(), QStringLiteral("Artists"));
}

class EmptyArtistsWindow : public ArtistsWindow {
protected:
    QStringList serverArguments() const override
    {
        return {QStringLiteral("--tracks"),      QStringLiteral("0"), QStringLiteral("--albums"),    QStringLiteral("0"),
                QStringLiteral("--artists"),     QStringLiteral("0"), QStringLiteral("--playlists"), QStringLiteral("0"),
                QStringLiteral("--collections"), QStringLiteral("0")};
    }
};

TEST_F(EmptyArtistsWindow, AnEmptyLibraryShowsItsEmptyStates)
{
    openMainWindow();
    clickSidebarRow("Artists");
    QQuickItem* empty = waitForItem("artistsEmpty");
    EXPECT_EQ(findItem(empty, QLatin1String("emptyStateTitle"))->property("text").toString(), QStringLiteral("No artists"));
    root->routeManager().navigate(shell::ActiveView::genre(QStringLiteral("hip hop")));
    settle();
    EXPECT_EQ(heading(), QStringLiteral("Hip Hop"));
    empty = waitForItem("genreNotFound");
    EXPECT_EQ(findItem(empty, QLatin1String("emptyStateTitle"))->property("text").toString(), QStringLiteral("No albums found"));
    root->routeManager().navigate(shell::ActiveView::artist(QStringLiteral("nobody")));
    settle();
    EXPECT_TRUE(waitForItem("artistLoading"));
}

} // namespace
