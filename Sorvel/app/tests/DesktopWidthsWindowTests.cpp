// One walk through the app by the mouse, over the demo library, at the window's narrowest width and on a wide
// one: sign in, Albums, an album, play a track, search, the queue. At each step nothing the window shows runs
// out of it, and on the wide window the names a person reads are whole. With SORVEL_WINDOW_SHOTS set to a
// folder, each step's window is saved there as a picture, for a person to look at.

#include "testing/window/WindowFixture.h"

#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/shell/SidebarModel.h"

#include <QDir>

#include <functional>
#include <QQuickItemGrabResult>
#include <QTest>

using namespace sorvel;
using namespace sorvel::app;

namespace {

struct Width {
    const char* name;
    int pixels; // 0: the window's minimum width
};

// The width's name in gtest's lines, not its bytes.
[[maybe_unused]] void PrintTo(const Width& width, std::ostream* out) { *out << width.name; }

class DesktopWidthsWindowTest : public app::testing::WindowFixture, public ::testing::WithParamInterface<Width> {
protected:
    QStringList serverArguments() const override { return {QStringLiteral("--demo")}; }

    template <class Done>
    bool waitFor(Done done)
    {
        for (int turns = 0; turns < 100000 && !done(); ++turns)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return done();
    }
    /// Waits until no page stack of the window is moving a page in or out.
    bool settled()
    {
        const std::function<QQuickItem*(QQuickItem*)> moving = [&](QQuickItem* item) -> QQuickItem* {
            if (!item->isVisible())
                return nullptr;
            if (item->inherits("QQuickStackView") && item->property("busy").toBool())
                return item;
            for (QQuickItem* child : item->childItems())
                if (QQuickItem* found = moving(child))
                    return found;
            return nullptr;
        };
        while (QQuickItem* stack = moving(window->contentItem()))
            if (!waitUntil(stack, SIGNAL(busyChanged()), [&] { return !stack->property("busy").toBool(); }))
                return false;
        return true;
    }
    QQuickItem* waitForVisible(const QString& name)
    {
        QQuickItem* item = nullptr;
        waitFor([&] { return (item = visibleNamed(window->contentItem(), name)) != nullptr; });
        return item;
    }
    void resizeTo(int width)
    {
        window->resize(width, 800);
        ASSERT_TRUE(waitFor([&] { return window->contentItem()->width() == width; }));
    }
    playback::PlaybackManager& manager() { return root->appState().sessionState()->playbackManager(); }

    /// Texts that run out of the window under `item`. A row that scrolls sideways (a shelf) may run past the
    /// edge: a person scrolls it; nothing else may.
    void collectFaults(QQuickItem* item, QStringList& faults) const
    {
        if (!item || !item->isVisible() || item->opacity() == 0)
            return;
        if (item->inherits("QQuickFlickable") && item->property("contentWidth").toDouble() > item->width() + 1)
            return;
        if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) {
            const QRectF r = item->mapRectToScene(QRectF{0, 0, item->width(), item->height()});
            if (r.left() < -0.5 || r.right() > window->width() + 0.5)
                faults << QStringLiteral("%1 \"%2\" at %3..%4 of %5")
                              .arg(item->objectName(), item->property("text").toString())
                              .arg(r.left())
                              .arg(r.right())
                              .arg(window->width());
        }
        for (QQuickItem* child : item->childItems())
            collectFaults(child, faults);
    }
    void expectInside(const char* step)
    {
        // A grab lays out and draws what is pending, so that the items stand where a person sees them.
        const QImage shot = window->grabWindow();
        QStringList faults;
        collectFaults(window->contentItem(), faults);
        EXPECT_TRUE(faults.isEmpty()) << step << ": " << faults.join(QStringLiteral("; ")).toStdString();
        // The section's title shows whole or at least a readable start of itself, or not at all: never
        // a letter and an ellipsis.
        if (QQuickItem* title = visibleNamed(window->contentItem(), QStringLiteral("sectionTitle"));
            title && !title->property("text").toString().isEmpty()) {
            EXPECT_GE(title->width() + 0.5, std::min(title->implicitWidth(), 96.0))
                << step << ": the title \"" << title->property("text").toString().toStdString() << "\" is " << title->width()
                << " wide";
        }
        if (const QString folder = qEnvironmentVariable("SORVEL_WINDOW_SHOTS"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            shot.save(QStringLiteral("%1/%2-%3.png").arg(folder, QLatin1String(GetParam().name), QLatin1String(step)));
        }
    }
    /// On the wide window a name shown at `objectName` is whole.
    void expectWhole(const QString& objectName)
    {
        if (GetParam().pixels == 0)
            return;
        QQuickItem* text = visibleNamed(window->contentItem(), objectName);
        ASSERT_TRUE(text) << objectName.toStdString();
        EXPECT_FALSE(text->property("truncated").toBool())
            << objectName.toStdString() << " \"" << text->property("text").toString().toStdString() << "\" is cut";
    }
};

} // namespace

TEST_P(DesktopWidthsWindowTest, SignInAlbumsAnAlbumPlaySearchAndTheQueueStayInsideTheWindow)
{
    qputenv("SORVEL_DEMO_SERVER", server->url().toString().toUtf8());
    open();
    start();
    qunsetenv("SORVEL_DEMO_SERVER");
    ASSERT_TRUE(waitForContent("signInHost"));
    const int width = GetParam().pixels ? GetParam().pixels : window->minimumWidth();
    resizeTo(width);
    expectInside("welcome");

    // The demo library.
    click(waitForVisible(QStringLiteral("demoButton")));
    ASSERT_TRUE(waitForContent("contentView"));
    auto* gate = window->findChild<shell::FirstSyncController*>();
    ASSERT_TRUE(gate);
    ASSERT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));
    ASSERT_TRUE(waitUntil(find("gateLoader"), SIGNAL(itemChanged()), [&] { return find("mainView") != nullptr; }));
    resizeTo(std::max(width, window->minimumWidth()));
    expectInside("home");

    // Albums, by its sidebar row.
    auto& routes = root->routeManager();
    click(waitForVisible(QStringLiteral("sidebarRow:Tab.albums")));
    ASSERT_EQ(routes.selected(), shell::SectionValue::of(shell::Section::Albums));
    QQuickItem* grid = waitForVisible(QStringLiteral("albumsGrid"));
    ASSERT_TRUE(grid);
    ASSERT_TRUE(waitFor([&] { return grid->property("count").toInt() > 0 && findItem(grid, QLatin1String("albumTitle")); }));
    expectInside("albums");

    // The first album, by its title (the grid's first cell: the grid also keeps cells made ahead, out of view).
    QQuickItem* first = nullptr;
    QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
    ASSERT_TRUE(first);
    click(findItem(first, QLatin1String("albumTitle")));
    // Its second track's row: the wide page's own rows, or the compact page's track list.
    const auto secondTrack = [&]() -> QQuickItem* {
        if (QQuickItem* row = visibleNamed(window->contentItem(), QStringLiteral("albumTrack:1")))
            return row;
        QQuickItem* row = nullptr;
        if (QQuickItem* list = visibleNamed(window->contentItem(), QStringLiteral("trackListView")))
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, 1));
        return row;
    };
    ASSERT_TRUE(waitFor([&] { return routes.albumsStack()->depth() == 1 && secondTrack(); }));
    ASSERT_TRUE(settled());
    expectInside("album");

    // Its second track plays on a click.
    click(secondTrack());
    ASSERT_TRUE(waitFor([&] { return manager().currentTrackId().has_value(); }));
    QQuickItem* bar = waitForVisible(QStringLiteral("currentTrack"));
    ASSERT_TRUE(bar);
    expectInside("playing");
    expectWhole(QStringLiteral("barTitle"));

    // A search: a few letters of the playing track's title bring suggestions.
    QQuickItem* field = waitForVisible(QStringLiteral("searchField"));
    ASSERT_TRUE(field);
    click(field);
    const QString title = manager().currentTrack() ? manager().currentTrack()->displayName() : QString{};
    ASSERT_GE(title.size(), 3);
    for (const QChar c : title.left(3))
        QTest::keyClick(window.data(), c.toLatin1());
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* list = visibleNamed(window->contentItem(), QStringLiteral("suggestionsList"));
        if (!list)
            for (QQuickItem* child : field->childItems())
                if (auto* loaded = qobject_cast<QQuickItem*>(child->property("item").value<QObject*>()))
                    list = visibleNamed(loaded, QStringLiteral("suggestionsList"));
        return list && list->property("count").toInt() > 0;
    }));
    expectInside("search");
    // The suggestions hang from the field: no wider to the right than the field's own edge.
    if (QQuickItem* popup = visibleNamed(window->contentItem(), QStringLiteral("suggestionsList"))) {
        const qreal fieldRight = field->mapToScene(QPointF{field->width(), 0}).x();
        QQuickItem* frame = popup->parentItem() ? popup->parentItem()->parentItem() : nullptr;
        ASSERT_TRUE(frame);
        EXPECT_LE(frame->mapToScene(QPointF{frame->width(), 0}).x(), fieldRight + 0.5);
    }
    QTest::keyClick(window.data(), Qt::Key_Escape);

    // The queue, by its button: the toolbar's, or in the compact window the bar's.
    click(waitForVisible(root->sidebarModel().regular() ? QStringLiteral("queueButton") : QStringLiteral("barQueueButton")));
    ASSERT_TRUE(waitFor([&] { return root->appState().showUpNextInspector(); }));
    QQuickItem* upNext = waitForVisible(QStringLiteral("upNextList"));
    ASSERT_TRUE(upNext);
    ASSERT_TRUE(waitFor([&] { return upNext->property("count").toInt() > 0; }));
    expectInside("queue");
}

INSTANTIATE_TEST_SUITE_P(Widths, DesktopWidthsWindowTest, ::testing::Values(Width{"narrowest", 0}, Width{"wide", 1600}),
                         [](const ::testing::TestParamInfo<Width>& width) { return std::string(width.param.name); });
