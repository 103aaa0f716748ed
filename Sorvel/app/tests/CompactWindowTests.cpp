// The compact window, across its breakpoint, over the demo library: the sidebar becomes an icon rail and
// comes back at the width the user gave it, the toolbar's search becomes a find button that opens the
// field, the album's narrow header centres its buttons under its title, and the bar's volume slider goes
// into a popup behind the speaker before the track's title gives way.

#include "testing/window/WindowFixture.h"

#include "Sorvel/playback/Playback.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/shell/SidebarModel.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QTest>
#include <QtQuickTest/quicktest.h>

using namespace sorvel;
using namespace sorvel::app;

namespace {

class CompactWindowTest : public app::testing::WindowFixture {
protected:
    QStringList serverArguments() const override { return {QStringLiteral("--demo")}; }

    QQuickItem* shown(const char* name) const { return visibleNamed(window->contentItem(), QString::fromLatin1(name)); }
    QQuickItem* waitForShown(const char* name)
    {
        QQuickItem* item = nullptr;
        for (int turns = 0; turns < 100000 && !(item = shown(name)); ++turns)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return item;
    }
    /// Resizes the window and waits until its layouts have followed.
    void resizeTo(int width)
    {
        window->resize(width, 800);
        ASSERT_TRUE(waitUntil(window->contentItem(), SIGNAL(widthChanged()), [&] { return window->contentItem()->width() == width; }));
        ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
    }
    QRectF sceneRect(QQuickItem* item) const { return item->mapRectToScene(QRectF{0, 0, item->width(), item->height()}); }
    QVariant attached(QQuickItem* item, const char* name) const
    {
        return QQmlProperty(item, QString::fromLatin1(name), qmlContext(item)).read();
    }
    playback::PlaybackManager& manager() { return root->appState().sessionState()->playbackManager(); }
};

} // namespace

TEST_F(CompactWindowTest, BelowTheBreakpointTheSidebarIsAnIconRailAndComesBackAtItsWidth)
{
    openSynced();
    resizeTo(1280);
    auto* sidebar = find("sidebar");
    ASSERT_TRUE(sidebar);

    // The user widens the sidebar by 40 px.
    const double before = sidebar->width();
    dragEdge(sidebar, 40);
    const double widened = sidebar->width();
    ASSERT_NEAR(widened, before + 40, 2);

    struct Case {
        int width;
        bool rail;
    };
    for (const Case& c : {Case{640, true}, Case{1280, false}, Case{799, true}, Case{800, false}}) {
        SCOPED_TRACE(c.width);
        resizeTo(c.width);
        ASSERT_EQ(root->sidebarModel().regular(), !c.rail);
        EXPECT_NEAR(sidebar->width(), c.rail ? 48 : widened, 1);
        QQuickItem* home = waitForShown("sidebarRow:Home");
        ASSERT_TRUE(home);
        QQuickItem* label = findItem(home, QLatin1String("rowLabel"));
        QQuickItem* icon = findItem(home, QLatin1String("rowIcon"));
        ASSERT_TRUE(label && icon);
        EXPECT_EQ(label->isVisible(), !c.rail);
        EXPECT_TRUE(icon->isVisible());
        if (c.rail) {
            // The icon alone, in the middle of the rail.
            const QRectF r = sceneRect(icon);
            EXPECT_NEAR(r.center().x(), sceneRect(sidebar).center().x(), 1);
        }
    }

    // In the rail: the page's row is marked as in the wide sidebar, the arrows move it, and the keyboard's
    // row names itself in its tooltip.
    resizeTo(640);
    auto& routes = root->routeManager();
    QQuickItem* home = waitForShown("sidebarRow:Home");
    ASSERT_TRUE(home);
    EXPECT_TRUE(home->property("highlighted").toBool());
    click(home);
    QTest::keyClick(window, Qt::Key_Down);
    ASSERT_EQ(routes.selected(), shell::SectionValue::of(shell::Section::Library));
    QQuickItem* library = waitForShown("sidebarRow:Tab.library");
    ASSERT_TRUE(library);
    ASSERT_TRUE(waitUntil(library, SIGNAL(highlightedChanged()), [&] { return library->property("highlighted").toBool(); }));
    EXPECT_FALSE(home->property("highlighted").toBool());
    EXPECT_TRUE(attached(library, "ToolTip.visible").toBool());
    EXPECT_EQ(attached(library, "ToolTip.text").toString(), QStringLiteral("Library"));
    EXPECT_FALSE(attached(home, "ToolTip.visible").toBool());
    // Every row of the rail is named by its tooltip.
    for (const char* name : {"sidebarRow:Home", "sidebarRow:Tab.library", "sidebarRow:Tab.downloads"}) {
        SCOPED_TRACE(name);
        QQuickItem* row = waitForShown(name);
        ASSERT_TRUE(row);
        EXPECT_EQ(attached(row, "ToolTip.text").toString(), row->property("label").toString());
    }

    // An album opened from the Library's list of albums keeps the Library marked: the rail has no
    // Albums row of its own.
    const auto albums =
        store().reads().fetch<model::Album>(model::FetchRequest{model::Entity::Album, {}, QStringLiteral("album.pk"), 1, 0});
    ASSERT_EQ(albums.size(), 1u);
    routes.navigate(shell::ActiveView::of(shell::Destination::Albums));
    routes.navigate(shell::ActiveView::album(std::nullopt, *albums.front().id, std::nullopt));
    ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
    EXPECT_TRUE(library->property("highlighted").toBool());
    EXPECT_EQ(root->sidebarModel().selectedRow(), library->property("index").toInt());
    routes.libraryStack()->setValues({});

    // Wide again, the width the user gave it.
    resizeTo(1280);
    EXPECT_NEAR(sidebar->width(), widened, 1);
}

TEST_F(CompactWindowTest, TheCompactToolbarOpensItsSearchFromAFindButtonAndPutsItAwayEmpty)
{
    openSynced();
    struct Case {
        int width;
        bool button;
    };
    for (const Case& c : {Case{640, true}, Case{1280, false}}) {
        SCOPED_TRACE(c.width);
        resizeTo(c.width);
        EXPECT_EQ(shown("searchButton") != nullptr, c.button);
        EXPECT_EQ(shown("searchField") != nullptr, !c.button);
    }

    resizeTo(640);
    QQuickItem* button = shown("searchButton");
    ASSERT_TRUE(button);
    // The button opens the field, never narrower than its least, with the keyboard in it.
    const auto opens = [&](auto open) {
        open();
        QQuickItem* field = waitForShown("searchField");
        EXPECT_TRUE(field);
        if (!field)
            return static_cast<QQuickItem*>(nullptr);
        EXPECT_TRUE(field->hasActiveFocus());
        EXPECT_FALSE(button->isVisible());
        EXPECT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
        EXPECT_GE(field->width(), 240);
        EXPECT_LE(sceneRect(field).right(), window->width());
        return field;
    };
    // Escape with nothing typed closes it, back to the button.
    QQuickItem* field = opens([&] { click(button); });
    ASSERT_TRUE(field);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(field->isVisible());
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(button->hasActiveFocus());

    // With text it stays when the keyboard goes elsewhere; emptied and left, it closes.
    field = opens([&] { QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier); });
    ASSERT_TRUE(field);
    QTest::keyClick(window, Qt::Key_Q);
    QQuickItem* page = shown("pageContent");
    ASSERT_TRUE(page);
    click(page);
    EXPECT_FALSE(field->hasActiveFocus());
    EXPECT_TRUE(field->isVisible());
    click(field);
    QTest::keyClick(window, Qt::Key_Backspace);
    click(page);
    EXPECT_FALSE(field->isVisible());
    EXPECT_TRUE(button->isVisible());
}

TEST_F(CompactWindowTest, TheNarrowAlbumHeaderCentresItsButtonsAndTheBarPutsTheVolumeInAPopup)
{
    openSynced();
    const auto albums =
        store().reads().fetch<model::Album>(model::FetchRequest{model::Entity::Album, {}, QStringLiteral("album.pk"), 1, 0});
    ASSERT_EQ(albums.size(), 1u);
    resizeTo(640);
    root->routeManager().navigate(shell::ActiveView::album(std::nullopt, *albums.front().id, std::nullopt));
    QQuickItem* layout = waitForShown("albumTrackListLayout");
    ASSERT_TRUE(layout);
    settle();
    QQuickItem* title = waitForShown("headerTitle");
    QQuickItem* pair = waitForShown("quickPlayPair");
    ASSERT_TRUE(title && pair);
    ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));

    // Play and Shuffle centred under the title, "More…" beside Shuffle; the page's field is the only one.
    EXPECT_NEAR(sceneRect(pair).center().x(), sceneRect(title).center().x(), 1);
    QQuickItem* shuffle = findItem(pair, QLatin1String("shuffleButton"));
    QQuickItem* more = shown("albumMoreButton");
    ASSERT_TRUE(shuffle && more);
    EXPECT_GT(sceneRect(more).left(), sceneRect(shuffle).right());
    EXPECT_NEAR(sceneRect(more).center().y(), sceneRect(shuffle).center().y(), 1);
    EXPECT_TRUE(shown("trackSearchField"));
    EXPECT_FALSE(shown("searchField"));
    // The artist in secondary text, and the info line under it.
    QQuickItem* artist = shown("headerArtist");
    QQuickItem* detail = shown("headerDetail");
    ASSERT_TRUE(artist && detail);
    EXPECT_FALSE(artist->property("text").toString().isEmpty());
    EXPECT_LT(artist->opacity(), 1);
    EXPECT_FALSE(detail->property("text").toString().isEmpty());

    // The bar, playing: the slider is behind the speaker; the title and artist keep their least.
    root->appState().play(albums.front(), 0);
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(currentTrackChanged()), [&] { return manager().currentTrackId().has_value(); }));
    QQuickItem* speaker = shown("muteButton");
    ASSERT_TRUE(speaker);
    EXPECT_FALSE(shown("volumeSlider"));
    EXPECT_FALSE(shown("fullVolumeButton"));
    QQuickItem* barTitle = shown("barTitle");
    ASSERT_TRUE(barTitle);
    ASSERT_TRUE(waitUntil(barTitle, SIGNAL(textChanged()), [&] { return !barTitle->property("text").toString().isEmpty(); }));
    ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
    EXPECT_GE(barTitle->width() + 0.5, std::min(barTitle->implicitWidth(), 140.0));

    // A click on the speaker opens the popup slider inside the window; a click on it sets the volume.
    auto* popup = find<QObject>("volumePopup");
    ASSERT_TRUE(popup);
    click(speaker);
    ASSERT_TRUE(waitUntil(popup, SIGNAL(openedChanged()), [&] { return popup->property("opened").toBool(); }));
    EXPECT_FLOAT_EQ(root->appState().playback().outputVolume(), 1.0f) << "the click did not mute";
    auto* slider = find("volumePopupSlider");
    ASSERT_TRUE(slider);
    ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
    const QRectF r = sceneRect(slider);
    EXPECT_GE(r.left(), 0);
    EXPECT_LE(r.right(), window->width());
    EXPECT_GE(r.top(), 0);
    EXPECT_LE(r.bottom(), sceneRect(speaker).top());
    const double x = slider->property("leftPadding").toDouble() + 0.25 * slider->property("availableWidth").toDouble();
    QTest::mouseClick(window, Qt::LeftButton, {}, slider->mapToScene(QPointF{x, slider->height() / 2}).toPoint());
    EXPECT_NEAR(root->appState().playback().outputVolume(), 0.25, 0.05);
    EXPECT_TRUE(slider->hasActiveFocus());
    // Mute at the popup's left, on the groove's middle line; the popup stands a gap clear of the bar.
    QQuickItem* mute = shown("volumePopupMute");
    ASSERT_TRUE(mute);
    EXPECT_LE(sceneRect(mute).right(), sceneRect(slider).left() + 0.5);
    EXPECT_NEAR(sceneRect(mute).center().y(), sceneRect(slider).center().y(), 1);
    auto* frame = popup->property("background").value<QQuickItem*>();
    ASSERT_TRUE(frame);
    EXPECT_NEAR(sceneRect(find("nowPlayingBar")).top() - sceneRect(frame).bottom(), 8, 0.5);
    click(mute);
    EXPECT_FLOAT_EQ(root->appState().playback().outputVolume(), 0.0f);
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil(popup, SIGNAL(openedChanged()), [&] { return !popup->property("opened").toBool(); }));

    // The speaker alone shows the level: muted, low, medium, high.
    const std::pair<float, const char*> levels[] = {
        {0.0f, "audio-volume-muted"}, {0.2f, "audio-volume-low"}, {0.5f, "audio-volume-medium"}, {1.0f, "audio-volume-high"}};
    for (const auto& [level, icon] : levels) {
        SCOPED_TRACE(level);
        manager().setVolume(level);
        EXPECT_EQ(QQmlProperty::read(speaker, QStringLiteral("icon.name")).toString(), QString::fromLatin1(icon));
    }
    manager().setVolume(0.0f);

    // The wheel over the speaker steps the volume, a notch at a time.
    const double start = root->appState().playback().outputVolume();
    const QPoint over = speaker->mapToScene(QPointF{speaker->width() / 2, speaker->height() / 2}).toPoint();
    QWheelEvent wheel(over, window->mapToGlobal(over), QPoint{}, QPoint{0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(window, &wheel);
    EXPECT_NEAR(root->appState().playback().outputVolume(), std::min(1.0, start + 0.05), 1e-3);

    // Wide again: the slider is back beside the speaker, whose click mutes again.
    resizeTo(1280);
    EXPECT_TRUE(shown("volumeSlider"));
    EXPECT_TRUE(shown("fullVolumeButton"));
    click(shown("muteButton"));
    EXPECT_FLOAT_EQ(root->appState().playback().outputVolume(), 0.0f);
    EXPECT_FALSE(popup->property("opened").toBool());
}
