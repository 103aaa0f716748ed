// The artwork view as a window shows it: placeholder choice, the loaded image over it, requests cancelled
// when the view goes, and not one QML warning.
#include "BlurhashImage/ImageProviders.h"
#include "BlurhashImage/ThemeIcons.h"
#include "BlurhashImage/tests/ArtworkTestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// References the module's static plugin from this binary; otherwise the linker may leave it out
// and "import BlurhashImage" would not resolve.
Q_IMPORT_QML_PLUGIN(BlurhashImagePlugin)

using namespace blurhashimage;
using namespace blurhashimage::testing;

namespace {

constexpr int kGuardMs = 20'000; // only keeps a broken test from hanging
// A hash that decodes. The malformed case below is its first nine characters.
constexpr auto kHash = "LEHV6nWB2yk8pyo0adR*.7kCMdnj";

// Global because a Qt message handler is a plain function and cannot carry a pointer to the
// fixture.
QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

// Collects everything above debug and info level, then passes each message on, so the usual log
// output still appears.
void recordWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings.append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Depth-first search by object name, starting with the item itself. It follows childItems(), the
// visual tree, and returns null when no item has the name.
QQuickItem* child(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* c : item->childItems())
        if (auto* found = child(c, name))
            return found;
    return nullptr;
}

// Waits until `item`'s property `name` has `value`, by its change signal.
// Enumerations (an Image's status) compare by their number.
bool waitForProperty(QObject* item, const char* name, const QVariant& value)
{
    const auto holds = [&] {
        const QVariant current = item->property(name);
        return value.typeId() == QMetaType::Int ? current.toInt() == value.toInt() : current == value;
    };
    // Checked first, because a value that already holds may never signal again.
    if (holds())
        return true;
    const QMetaProperty property = item->metaObject()->property(item->metaObject()->indexOfProperty(name));
    QSignalSpy changed(item, property.notifySignal());
    // The property may pass through other values first, so each change is checked anew. The time
    // limit applies to each wait for a signal, not to the whole loop.
    while (!holds())
        if (!changed.wait(kGuardMs))
            return false;
    return true;
}

// Adds an engine with the providers installed and a shown window to the server and pipeline of the
// base fixture. A test fails if any warning was recorded during it, even when its own checks pass.
class ArtworkViewTest : public ArtworkTest {
protected:
    void SetUp() override
    {
        ArtworkTest::SetUp();
        installIconTheme(); // as the app does at start
        // Recording starts after the base set-up and the icon theme, but before the engine exists,
        // so warnings from loading QML count.
        g_warnings.clear();
        g_previousHandler = qInstallMessageHandler(recordWarnings);
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        loader = installImageProviders(*engine, *pipeline, addresses);
        window = std::make_unique<QQuickWindow>();
        window->resize(400, 200);
        window->show();
    }

    void TearDown() override
    {
        // Views go before the window that shows them and the engine that created them. The engine
        // must also go before the pipeline, which the base fixture still holds. The handler stays
        // until after this, so warnings raised during destruction are recorded too.
        items.clear();
        window.reset();
        engine.reset();
        qInstallMessageHandler(g_previousHandler);
        EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(QLatin1Char('\n')).toStdString();
        ArtworkTest::TearDown();
    }

    // A BlurhashImage of 200 x 200 at `x` in the window.
    QQuickItem* makeView(const QString& blurhash, const QUrl& source, int x = 0, int radius = 0)
    {
        QQmlComponent component(engine.get());
        component.setData(QByteArrayLiteral("import QtQuick\nimport BlurhashImage\n"
                                            "BlurhashImage { width: 200; height: 200 }"),
                          QUrl(QStringLiteral("qrc:/ArtworkViewTest.qml")));
        // Creation is split in two so that the properties and the parent are in place before
        // completeCreate() finishes the item. The view then starts with its real hash and source
        // instead of first acting on the defaults.
        auto* item = qobject_cast<QQuickItem*>(component.beginCreate(engine->rootContext()));
        EXPECT_TRUE(item) << component.errorString().toStdString();
        if (!item)
            return nullptr;
        item->setProperty("blurhash", blurhash);
        item->setProperty("source", source);
        item->setProperty("radius", radius);
        item->setX(x);
        // This sets only the visual parent; ownership goes to the items list below.
        item->setParentItem(window->contentItem());
        component.completeCreate();
        items.emplace_back(item);
        return item;
    }

    std::unique_ptr<QQmlEngine> engine;
    std::shared_ptr<ArtworkLoader> loader;
    std::unique_ptr<QQuickWindow> window;
    // Owns the views: clearing the list deletes them, which is how the tests make a view go away.
    std::vector<std::unique_ptr<QQuickItem>> items;
};

} // namespace

TEST_F(ArtworkViewTest, ShowsTheRightPlaceholderThenTheArtwork)
{
    struct Case {
        const char* what;
        QString hash;
        bool blurhashShown;
    };
    // A missing hash and one that does not decode must look the same: both leave the source empty,
    // so the cover tile shows.
    const Case cases[] = {
        {"valid hash", QString::fromLatin1(kHash), true},
        {"no hash", QString(), false},
        {"malformed hash", QStringLiteral("LEHV6nWB2"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QQuickItem* view = makeView(c.hash, QUrl());
        ASSERT_TRUE(view);
        QQuickItem* hashImage = child(view, QStringLiteral("blurhashPlaceholder"));
        QQuickItem* cover = child(view, QStringLiteral("coverPlaceholder"));
        ASSERT_TRUE(hashImage && cover);
        EXPECT_EQ(hashImage->isVisible(), c.blurhashShown);
        EXPECT_EQ(cover->isVisible(), !c.blurhashShown);
        if (c.blurhashShown) {
            ASSERT_TRUE(waitForProperty(hashImage, "status", 1)); // Image.Ready
            EXPECT_EQ(hashImage->width(), hashImage->height());   // square, fitted
        }
        // No source was given, so a finished placeholder must not count as loaded artwork.
        EXPECT_FALSE(view->property("loaded").toBool());
        // Removes this view before the next case creates its own at the same place.
        items.clear();
    }

    // With a source the artwork loads over the placeholder, which then goes.
    QQuickItem* view = makeView(QString::fromLatin1(kHash), artworkSource(albumIds.front(), std::nullopt));
    ASSERT_TRUE(waitForProperty(view, "loaded", true));
    QQuickItem* artwork = child(view, QStringLiteral("artwork"));
    EXPECT_FALSE(child(view, QStringLiteral("blurhashPlaceholder"))->isVisible());
    const QSize loaded = artwork->property("sourceSize").toSize();
    // The view is 200 units wide, so at a device pixel ratio of 1.5 the image has to be 300 pixels
    // wide.
    EXPECT_EQ(loaded.width(), qCeil(200 * window->devicePixelRatio())); // loaded at the size shown
    // A second request would mean that the view asked again while its size or properties settled.
    EXPECT_EQ(imageRequests(albumIds.front()), 1);
}

TEST_F(ArtworkViewTest, ArtworkTheServerCannotGiveKeepsThePlaceholderWithoutAWarning)
{
    // Image requests now fail with status 500. ResponseHandle::finish() turns a result with
    // neither image nor error into one transparent pixel, so the Image still becomes ready; the
    // view must not take that pixel for artwork.
    server->control(QStringLiteral("/__control/fault"), {{"path", QStringLiteral("/Images/")}, {"status", 500}, {"count", -1}});
    QQuickItem* view = makeView(QString(), artworkSource(albumIds.front(), std::nullopt));
    ASSERT_TRUE(view);
    QQuickItem* artwork = child(view, QStringLiteral("artwork"));
    ASSERT_TRUE(waitForProperty(artwork, "status", 1)); // Image.Ready: answered, not failed
    EXPECT_FALSE(view->property("loaded").toBool());
    EXPECT_TRUE(child(view, QStringLiteral("coverPlaceholder"))->isVisible());
    EXPECT_EQ(artwork->property("opacity").toDouble(), 0.0);
}

TEST_F(ArtworkViewTest, AViewThatGoesCancelsItsRequest)
{
    // The delay of 120 seconds is far longer than the 20 second guard, so the loader can only
    // become idle in time through the cancel, not through an answer.
    server->control(QStringLiteral("/__control/fault"), {{"path", QStringLiteral("/Images/")}, {"delayMs", 120'000}, {"count", -1}});
    // Set up before the view exists, so an early start is not missed; the count is checked before
    // waiting because the signal may arrive while the status is awaited.
    QSignalSpy started(loader.get(), &ArtworkLoader::loadStarted);
    QQuickItem* view = makeView(QString::fromLatin1(kHash), artworkSource(albumIds.front(), std::nullopt));
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitForProperty(child(view, QStringLiteral("artwork")), "status", 2)); // Image.Loading
    // The load reaches the loader through a queued call.
    ASSERT_TRUE(started.count() > 0 || started.wait(kGuardMs));
    EXPECT_EQ(loader->runningTasks(), 1);
    // Created only once the task is known to be running, so an earlier idle signal cannot satisfy
    // the wait.
    QSignalSpy idle(loader.get(), &ArtworkLoader::tasksIdle);
    items.clear(); // the view goes
    ASSERT_TRUE(idle.count() > 0 || idle.wait(kGuardMs));
    EXPECT_EQ(loader->pendingLoads(), 0);
    EXPECT_EQ(loader->runningTasks(), 0);
}

TEST_F(ArtworkViewTest, PlaceholdersAreSharedAndTheScreenLooksRight)
{
    // Room for four views of 200 units side by side.
    window->resize(800, 200);
    QQuickItem* first = makeView(QString::fromLatin1(kHash), QUrl(), 0);
    QQuickItem* second = makeView(QString::fromLatin1(kHash), QUrl(), 200);
    QQuickItem* cover = makeView(QString(), QUrl(), 400);
    QQuickItem* loaded = makeView(QString::fromLatin1(kHash), artworkSource(albumIds.front(), std::nullopt), 600);
    for (QQuickItem* view : {first, second})
        ASSERT_TRUE(waitForProperty(child(view, QStringLiteral("blurhashPlaceholder")), "status", 1));
    ASSERT_TRUE(waitForProperty(loaded, "loaded", true));
    // Grabbing during the fade would catch a blend of artwork and placeholder.
    ASSERT_TRUE(waitForProperty(child(loaded, QStringLiteral("artwork")), "opacity", 1.0)); // faded in
    ASSERT_TRUE(cover);

    const QImage shot = window->grabWindow();
    ASSERT_FALSE(shot.isNull());
    // Positions are in window units and are scaled to the shot: at a pixel ratio of 2 the shot is
    // 1600 wide, and x = 100 reads column 200.
    const auto at = [&](int x, int y) { return shot.pixelColor(x * shot.width() / 800, y * shot.height() / 200); };
    // The two hash squares are the same blurred picture, not the window's flat colour.
    EXPECT_NE(at(100, 100), window->color());
    EXPECT_EQ(at(100, 100), at(300, 100));
    // The cover tile is tinted, and its icon differs from the tile around it.
    EXPECT_NE(at(410, 10), window->color());
    EXPECT_NE(at(500, 100), at(410, 10));
    // Set the variable to an existing folder to keep the screenshot for a look by eye.
    if (const QByteArray dir = qgetenv("SORVEL_ARTWORK_SHOT_DIR"); !dir.isEmpty())
        shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/blurhash-image.png"));
}

// Rounded corners come from the providers themselves: the window shows through each corner of the hash
// placeholder, the cover tile and the loaded artwork, on the renderer the window has.
TEST_F(ArtworkViewTest, RoundedViewsShowTheWindowInTheirCorners)
{
    window->resize(600, 200);
    QQuickItem* hash = makeView(QString::fromLatin1(kHash), QUrl(), 0, 40);
    QQuickItem* cover = makeView(QString(), QUrl(), 200, 40);
    QQuickItem* loaded = makeView(QString(), artworkSource(albumIds.front(), std::nullopt), 400, 40);
    ASSERT_TRUE(cover);
    ASSERT_TRUE(waitForProperty(child(hash, QStringLiteral("blurhashPlaceholder")), "status", 1));
    ASSERT_TRUE(waitForProperty(loaded, "loaded", true));
    ASSERT_TRUE(waitForProperty(child(loaded, QStringLiteral("artwork")), "opacity", 1.0));

    const QImage shot = window->grabWindow();
    ASSERT_FALSE(shot.isNull());
    const auto at = [&](int x, int y) { return shot.pixelColor(x * shot.width() / 600, y * shot.height() / 200); };
    for (const int left : {0, 200, 400}) {
        SCOPED_TRACE(left);
        // With a radius of 40 the arc's centre lies at (40, 40). The point (3, 3) is about 52 away
        // from it, well outside the arc, so antialiasing cannot tint it.
        for (const QPoint corner : {QPoint(3, 3), QPoint(196, 3), QPoint(3, 196), QPoint(196, 196)})
            EXPECT_EQ(at(left + corner.x(), corner.y()), window->color()) << corner.x() << "," << corner.y();
        EXPECT_NE(at(left + 100, 100), window->color());
        EXPECT_NE(at(left + 100, 2), window->color()); // the straight edge is not cut
        EXPECT_NE(at(left + 2, 100), window->color());
    }
}
