/*
 * Drives the track list as a user would: a small QML page runs in a window over the Bach store,
 * and the tests send clicks, keys, wheel turns and drags, then look at the items shown, the
 * model's activated signal and the page's counters. SetUp goes from engine to page to model to
 * laid-out rows, and TearDown fails a test that raised a QML or Qt warning. Reading and drawing
 * take their own time, so tests wait through waitUntil() for a state, not for a length of time.
 * The last test checks the playlist table on a page of its own.
 */
#include "TrackListFixture.h"
#include "BlurhashImage/BlurhashImageProvider.h"
#include "BlurhashImage/ThemeIconProvider.h"
#include "BlurhashImage/ThemeIcons.h"
#include "Sorvel/shell/ColorScheme.h"
#include "Sorvel/shell/IconTable.h"
#include "Sorvel/tracks/PlaylistItemsTableModel.h"
#include "Sorvel/tracks/TrackListModel.h"
#include "testing/QtWarnings.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <SQLiteCpp/Database.h>

#include <functional>
#include <optional>

using namespace sorvel;
using namespace sorvel::tracks;
using namespace sorvel::tracks::testing;

namespace {

// The host a page would be: a two-disc album with work headings, a header, Play and Shuffle.
const QByteArray kHost = R"(
import QtQuick
import QtQuick.Controls
import Sorvel.Tracks
ApplicationWindow {
    width: 640; height: windowHeight; visible: true
    required property var iconTable
    required property string highlight
    required property int windowHeight
    property int plays: 0
    property int shuffles: 0
    TrackList {
        objectName: "list"
        anchors.fill: parent
        model: TrackListModel {}
        icons: iconTable
        source: TrackListModel.Album
        allowGroupingByMovement: true
        highlightedTrackId: highlight
        releaseYear: 2021
        header: Component {
            TrackListHeader { title: "Suites"; hasArtist: true; artistName: "Bach" }
        }
        onPlay: plays++
        onShuffle: shuffles++
    }
}
)";

// `root` is the window itself, and the list, its view and the model live in its page, so the four
// bare pointers below it are good only until TearDown resets it. `messages`, the store, the icons
// and the engine are declared earlier and are still there when the page goes.
class TrackListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Before the page is loaded, so that warnings from loading it are collected too.
        qtWarnings.emplace(messages);
        blurhashimage::installIconTheme();
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.addImageProvider(QStringLiteral("themeicon"), new blurhashimage::ThemeIconProvider);
        engine.addImageProvider(QStringLiteral("blurhash"), new blurhashimage::BlurhashImageProvider);
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError>& warnings) {
            for (const auto& w : warnings)
                messages << w.toString();
        });
        QQmlComponent component{&engine};
        component.setData(kHost, QUrl{QStringLiteral("qrc:/TrackListViewTest.qml")});
        // A fatal failure in SetUp skips the test body, so the tests can use the pointers without
        // checking them again.
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // The page's required properties have to be given while it is created. highlight() and
        // height() are virtual and are called here, not in a constructor, so a derived fixture's
        // values count.
        root.reset(component.createWithInitialProperties({{QStringLiteral("iconTable"), QVariant::fromValue<QObject*>(&icons)},
                                                          {QStringLiteral("highlight"), highlight()},
                                                          {QStringLiteral("windowHeight"), height()}}));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        list = find(window->contentItem(), [](QQuickItem* i) { return i->objectName() == QLatin1String("list"); });
        ASSERT_TRUE(list);
        model = list->property("model").value<TrackListModel*>();
        ASSERT_TRUE(model);
        model->setCoalesceInterval(0);
        // The spy has to exist before the read can start. The page has already set the source; the
        // id and the persistence are what is still missing.
        QSignalSpy refreshed{model, &TrackListModel::rowsRefreshed};
        model->setSourceId(hexId(0xa3));
        model->setPersistence(fixture.persistence.get());
        ASSERT_TRUE(refreshed.wait(30'000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 60'000));
        view = find(list, [](QQuickItem* i) { return i->objectName() == QLatin1String("trackListView"); });
        ASSERT_TRUE(view);
        // The rows laid out: clicks, keys and the wheel need rows to land on.
        ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("Allemande")) != nullptr; }));
    }
    void TearDown() override
    {
        // The page goes first, while warnings are still being collected, so one raised by its
        // destruction counts too. Only then is the capture ended and the text compared.
        root.reset();
        qtWarnings.reset();
        EXPECT_EQ(messages.join(QLatin1Char('\n')).toStdString(), "") << "QML and Qt warnings";
    }

    // Goes depth first through the visual tree, an item before its children, and returns the first
    // match or null. A null `item` is allowed and gives null, so lookups can be chained.
    static QQuickItem* find(QQuickItem* item, const std::function<bool(QQuickItem*)>& match)
    {
        if (!item)
            return nullptr;
        if (match(item))
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find(child, match))
                return found;
        return nullptr;
    }
    static QQuickItem* findItem(QQuickItem* in, const char* name)
    {
        return find(in, [&](QQuickItem* i) { return i->objectName() == QLatin1String(name); });
    }
    /// The visible text item showing `text`.
    QQuickItem* showing(const QString& text)
    {
        // Matches the whole text, so "Play" does not find "Play next". Visible does not mean on
        // screen: a row that is scrolled out of the window but still exists is found as well,
        // which is what inView() is for.
        return find(view, [&](QQuickItem* i) {
            return i->isVisible() && i->inherits("QQuickText") && i->property("text").toString() == text;
        });
    }
    // Scene coordinates are the window's, which QTest's mouse calls expect. `item` must not be
    // null.
    QPoint centreOf(QQuickItem* item) const { return item->mapToScene(QPointF{item->width() / 2, item->height() / 2}).toPoint(); }
    bool inView(QQuickItem* item) const
    {
        const QPointF top = item->mapToItem(view, QPointF{0, 0});
        // The whole height has to fit: in a view 520 high, an item 40 high at 490 ends at 530 and
        // is not in view.
        return top.y() >= 0 && top.y() + item->height() <= view->height();
    }
    /// Waits until `done` holds, looking again after every frame the window shows and every read the
    /// model applies (what the view shows changes with one or the other). The guard only keeps a broken
    /// test from hanging.
    bool waitUntil(const std::function<bool()>& done)
    {
        QEventLoop loop;
        const auto check = [&] {
            if (done())
                loop.quit();
        };
        // Queued, so the check runs in this thread's loop after the sender is done: frameSwapped
        // can come from the render thread, and rows just applied may not have their items yet.
        QObject::connect(window, &QQuickWindow::frameSwapped, &loop, check, Qt::QueuedConnection);
        QObject::connect(model, &TrackListModel::rowsRefreshed, &loop, check, Qt::QueuedConnection);
        QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
        // Looked at first, so a state already reached costs no loop. When the guard ends the loop,
        // the last call of done() decides, and the result is false if the state never came.
        if (!done()) {
            window->update(); // a frame, in case the state came about before the loop began
            loop.exec();
        }
        return done();
    }
    void type(const QString& text)
    {
        // One key per letter to whatever has the focus, so the field must be focused first;
        // toLatin1() limits the text to Latin-1.
        for (QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }
    virtual QString highlight() const { return {}; }
    virtual int height() const { return 760; }

    QStringList messages;
    std::optional<sorvel::testing::QtWarnings> qtWarnings;
    TrackListStore fixture;
    shell::IconTable icons;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    QQuickItem* list = nullptr;
    QQuickItem* view = nullptr;
    TrackListModel* model = nullptr;
};

TEST_F(TrackListViewTest, ShowsTheHeaderTheDiscAndWorkHeadingsAndTheSummary)
{
    for (const char* text : {"Suites", "Bach", "Play", "Shuffle", "Disc 1", "Suite 1", "Prelude", "Courante"})
        EXPECT_TRUE(showing(QString::fromUtf8(text))) << text;
    // The title under a work heading drops the work's name.
    EXPECT_FALSE(showing(QStringLiteral("Suite 1: Prelude")));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(showing(QStringLiteral("Play"))));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(showing(QStringLiteral("Shuffle"))));
    EXPECT_EQ(root->property("plays").toInt(), 1);
    EXPECT_EQ(root->property("shuffles").toInt(), 1);

    QQuickItem* flick = view;
    // The summary and the year are looked for at the list's end, after the five tracks; their 600
    // seconds make the 10 minutes.
    QMetaObject::invokeMethod(flick, "positionViewAtEnd");
    EXPECT_TRUE(waitUntil([&] { return showing(QStringLiteral("5 tracks · 10 minutes")) != nullptr; }));
    EXPECT_TRUE(showing(QStringLiteral("2021")));
}

// The number cell is at most 20 high, its number centred in it with the font's tabular digits; the
// header's cover is rounded by 16 over a shadow of the text colour at 0.2, 12 wide, not moved.
TEST_F(TrackListViewTest, NumbersAreCentredInTheirCellUnderARoundedShadowedCover)
{
    // Drawing a frame carries out pending layout, so the positions read below are up to date.
    window->grabWindow();
    std::vector<QQuickItem*> rows;
    // find() stops at the first match; this gathers the visible rows. It is a std::function
    // because a lambda cannot call itself by name.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->objectName() == QLatin1String("trackRow") && item->isVisible())
            rows.push_back(item);
        for (QQuickItem* child : item->childItems())
            collect(child);
    };
    collect(view);
    ASSERT_GE(rows.size(), 3u);
    QStringList numbers;
    for (QQuickItem* row : rows) {
        QQuickItem* cell = findItem(row, "trackNumberCell");
        QQuickItem* number = findItem(row, "trackNumber");
        ASSERT_TRUE(cell && number);
        EXPECT_LE(cell->height(), 20);
        // A row may hide its number; the cell's height is checked all the same.
        if (!number->isVisible())
            continue;
        numbers << number->property("text").toString();
        const QPointF centre = number->mapToScene(QPointF{number->width() / 2, number->height() / 2});
        const QPointF cellCentre = cell->mapToScene(QPointF{cell->width() / 2, cell->height() / 2});
        EXPECT_NEAR(centre.x(), cellCentre.x(), 0.5) << "number " << numbers.back().toStdString();
        EXPECT_NEAR(centre.y(), cellCentre.y(), 0.5) << "number " << numbers.back().toStdString();
        EXPECT_EQ(number->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
    }
    EXPECT_TRUE(numbers.contains(QStringLiteral("1")) && numbers.contains(QStringLiteral("12"))) << numbers.join(u' ').toStdString();

    QQuickItem* cover = findItem(list, "headerCover");
    ASSERT_TRUE(cover);
    EXPECT_LE(cover->width(), 225);
    QQuickItem* image = findItem(cover, "headerCoverImage");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->property("radius").toReal(), 16);
    QQuickItem* shadow = find(cover, [](QQuickItem* i) { return i->inherits("blurhashimage::SoftShadow"); });
    ASSERT_TRUE(shadow) << "a shadow under the cover";
    EXPECT_EQ(shadow->property("blur").toReal(), 12);
    EXPECT_NEAR(shadow->property("color").value<QColor>().alphaF(), 0.2, 0.01);
    window->grabWindow();
    const QRectF coverRect = cover->mapRectToScene(QRectF{0, 0, cover->width(), cover->height()});
    const QRectF shadowRect = shadow->mapRectToScene(QRectF{0, 0, shadow->width(), shadow->height()});
    EXPECT_NEAR(shadowRect.center().x(), coverRect.center().x(), 0.5) << "no offset";
    EXPECT_NEAR(shadowRect.center().y(), coverRect.center().y(), 0.5) << "no offset";
}

TEST_F(TrackListViewTest, ThePlayingRowsTitleIsInTheAccentAndItsOtherTextReads)
{
    model->setNowPlaying(hexId(0x32), true);
    QQuickItem* title = nullptr;
    const QColor accent = window->property("palette").value<QObject*>()->property("highlight").value<QColor>();
    // The title is looked up anew in each round, since the row's item may be replaced while the
    // view catches up with the model.
    ASSERT_TRUE(waitUntil([&] {
        title = showing(QStringLiteral("Allemande"));
        return title && title->property("color").value<QColor>() == accent;
    }));
    QQuickItem* row = title;
    while (row && !findItem(row, "trackDuration"))
        row = row->parentItem();
    ASSERT_TRUE(row);
    const QColor surface = window->color();
    for (const char* name : {"trackDuration", "trackArtists"}) {
        SCOPED_TRACE(name);
        QQuickItem* text = findItem(row, name);
        ASSERT_TRUE(text);
        const QColor colour = text->property("color").value<QColor>();
        // rgb() leaves alpha out, so an accent made paler by transparency would still be caught.
        EXPECT_NE(colour.rgb(), accent.rgb()) << "the accent marks the title only";
        double opacity = 1.0;
        // Opacity multiplies down the tree: 0.8 inside a parent at 0.5 is drawn at 0.4. The
        // contrast has to be that of the mixed colour the eye gets, not of the colour property.
        // 4.5 is the WCAG AA minimum for normal text.
        for (QQuickItem* each = text; each; each = each->parentItem())
            opacity *= each->opacity();
        const QColor shown = shell::ColorScheme::blend(colour, opacity, surface);
        EXPECT_GE(shell::ColorScheme::contrast(shown, surface), 4.5) << shown.name().toStdString();
    }
}

// The click also makes its row the keyboard row, which is why the Down below starts from the
// Courante. Positions 1 and 2 count tracks in play order, not rows, which would be 3 and 5.
TEST_F(TrackListViewTest, AClickOrReturnPlaysFromTheRowsPosition)
{
    QSignalSpy activated{model, &TrackListModel::activated};
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(showing(QStringLiteral("Courante"))));
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.at(0).at(0).toString(), hexId(0x33));
    EXPECT_EQ(activated.at(0).at(1).toInt(), 1);

    QTest::keyClick(window, Qt::Key_Down); // past the "Suite 3" heading to the Gigue
    QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(activated.size(), 1) << "keypad Enter does not play";
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_EQ(activated.size(), 2);
    EXPECT_EQ(activated.at(1).at(0).toString(), hexId(0x35));
    EXPECT_EQ(activated.at(1).at(1).toInt(), 2);
}

// The list has one menu, and its trackId tells which row it was opened for; the menu's items are
// found by objectName, in the order of the expected titles.
TEST_F(TrackListViewTest, ARightClickOpensTheTrackMenuOfThatRow)
{
    QObject* menu = list->property("menu").value<QObject*>();
    ASSERT_TRUE(menu);
    QSignalSpy activated{model, &TrackListModel::activated};
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, centreOf(showing(QStringLiteral("Allemande"))));
    ASSERT_TRUE(waitUntil([&] { return menu->property("visible").toBool(); }));
    EXPECT_EQ(menu->property("trackId").toString(), hexId(0x32));
    EXPECT_EQ(activated.size(), 0) << "a right click does not play";
    QStringList titles;
    for (const char* name : {"menuDetails", "menuDownload", "menuPlayNext", "menuFavorite", "menuIgnore"}) {
        QObject* item = menu->findChild<QObject*>(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        titles << item->property("text").toString();
    }
    EXPECT_EQ(titles, (QStringList{"Details", "Download", "Play next", "Favorite", "Ignore"}));
    // The test has set no playing track, so there is nothing a track could come next after.
    EXPECT_FALSE(menu->findChild<QObject*>(QStringLiteral("menuPlayNext"))->property("enabled").toBool()) << "nothing plays";
    QMetaObject::invokeMethod(menu, "close");
}

// By keys alone: the keyboard row walks the tracks past the headings, jumps to the ends, finds titles
// by their first letters, plays with Return and opens the row's menu with the menu key; a screen
// reader reads the row's title, artist and whether it plays.
TEST_F(TrackListViewTest, TheKeysWalkTheTracksFindTitlesPlayAndOpenTheRowsMenu)
{
    QObject* typeAhead = list->property("typeAhead").value<QObject*>();
    ASSERT_TRUE(typeAhead);
    // An hour in milliseconds. Otherwise a slow machine could let the letters lapse between "c",
    // "o" and "x", and "x" would start a new search.
    typeAhead->setProperty("interval", 3'600'000); // no pause between the letters below
    QObject* menu = list->property("menu").value<QObject*>();
    ASSERT_TRUE(menu);
    view->forceActiveFocus();
    ASSERT_TRUE(view->hasActiveFocus());
    // Asks the model by row number, as the titles shown cannot tell the two Preludes apart.
    const auto currentTrack = [&] {
        return model->data(model->index(view->property("currentIndex").toInt(), 0), TrackListModel::TrackIdRole).toString();
    };

    // Disc 1: Prelude (0x34), Courante (0x33), Gigue (0x35); disc 2: Prelude (0x31), Allemande (0x32).
    struct Step {
        const char* keys;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int track;
    };
    // Each step starts where the one before left off, so their order matters. Letters add up to a
    // prefix until a navigation key clears them: without the Home after "g" the next letter would
    // make "gp". The same letter twice goes on to the next match, so "p" leaves the first Prelude
    // for 0x31 and the second "p" wraps round to 0x34. "cox" has no match, and the row stays on
    // the Courante.
    const Step steps[] = {
        {"Down", Qt::Key_Down, {}, 0x34},
        {"Down", Qt::Key_Down, {}, 0x33},
        {"Down", Qt::Key_Down, {}, 0x35},
        {"Down past disc 2's heading", Qt::Key_Down, {}, 0x31},
        {"Up", Qt::Key_Up, {}, 0x35},
        {"End", Qt::Key_End, {}, 0x32},
        {"Down at the end", Qt::Key_Down, {}, 0x32},
        {"Home", Qt::Key_Home, {}, 0x34},
        {"Page Down", Qt::Key_PageDown, {}, 0x32},
        {"Page Up", Qt::Key_PageUp, {}, 0x34},
        {"g", Qt::Key_G, {}, 0x35},
        {"Home", Qt::Key_Home, {}, 0x34},
        {"p: the next Prelude", Qt::Key_P, {}, 0x31},
        {"p again: round to the first", Qt::Key_P, {}, 0x34},
        {"Home clears the letters", Qt::Key_Home, {}, 0x34},
        {"a", Qt::Key_A, {}, 0x32},
        {"End", Qt::Key_End, {}, 0x32},
        {"Home", Qt::Key_Home, {}, 0x34},
        {"c", Qt::Key_C, {}, 0x33},
        {"co", Qt::Key_O, {}, 0x33},
        {"cox matches nothing and stays", Qt::Key_X, {}, 0x33},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        QTest::keyClick(window, step.key, step.modifiers);
        EXPECT_EQ(currentTrack(), hexId(step.track));
        auto* row = view->property("currentItem").value<QQuickItem*>();
        ASSERT_TRUE(row);
        // Checked right after the key with no wait: the row has to be current, in view and ringed
        // by the time the key event is handled.
        EXPECT_TRUE(inView(row));
        EXPECT_TRUE(findItem(row, "rowRing")->isVisible()) << "the keyboard row shows its ring";
    }

    QSignalSpy activated{model, &TrackListModel::activated};
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.at(0).at(0).toString(), hexId(0x33));

    // The menu key and Shift+F10 open the keyboard row's menu, under the row.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers{}}, std::pair{Qt::Key_F10, Qt::KeyboardModifiers{Qt::ShiftModifier}}}) {
        QTest::keyClick(window, key, modifiers);
        // `opened` turns true only when the opening transition is over, so Escape meets a finished
        // menu.
        ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
        EXPECT_EQ(menu->property("trackId").toString(), hexId(0x33));
        EXPECT_EQ(list->property("menuRow").toInt(), view->property("currentIndex").toInt());
        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !menu->property("visible").toBool(); }));
        EXPECT_EQ(list->property("menuRow").toInt(), -1);
        EXPECT_EQ(activated.size(), 1) << "the menu key plays nothing";
    }

    // What a screen reader reads of the row, and that it plays.
    auto* row = view->property("currentItem").value<QQuickItem*>();
    QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(row);
    ASSERT_TRUE(readable);
    EXPECT_EQ(readable->role(), QAccessible::ListItem);
    EXPECT_EQ(readable->text(QAccessible::Name), QStringLiteral("Courante, Bach"));
    // The same interface is asked again, so the name has to follow the model and not be a copy
    // from the first query.
    model->setNowPlaying(hexId(0x33), true);
    EXPECT_EQ(readable->text(QAccessible::Name), QStringLiteral("Courante, Bach, playing"));
}

// A right click marks the row its menu works on with a ring until the menu closes.
TEST_F(TrackListViewTest, TheRowARightClickOpensTheMenuOfIsRingedWhileItIsOpen)
{
    QObject* menu = list->property("menu").value<QObject*>();
    QQuickItem* title = showing(QStringLiteral("Allemande"));
    ASSERT_TRUE(title);
    QQuickItem* row = title;
    // Climbs from the title to the row by its exact name; the ring is then looked for below that
    // row, so another row's ring cannot pass.
    while (row && row->objectName() != QLatin1String("trackRow"))
        row = row->parentItem();
    ASSERT_TRUE(row);
    // The ring is made the first time it shows.
    QQuickItem* ring = findItem(row, "rowRing");
    EXPECT_TRUE(!ring || !ring->isVisible());
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, centreOf(title));
    ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
    ring = findItem(row, "rowRing");
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
    QMetaObject::invokeMethod(menu, "close");
    ASSERT_TRUE(waitUntil([&] { return !menu->property("visible").toBool(); }));
    EXPECT_FALSE(ring->isVisible());
}

TEST_F(TrackListViewTest, TheWheelScrollsAndTheSearchFieldFilters)
{
    // A wheel turned at a list with nothing to scroll yet is lost.
    ASSERT_TRUE(waitUntil([&] { return view->property("contentHeight").toReal() > view->height(); }));
    const qreal before = view->property("contentY").toReal();
    // Three notches towards the end of the list (120 units each), at the middle of the window's
    // width. The pixel delta is empty, as for an ordinary wheel.
    QWheelEvent wheel{QPointF{320, 300}, QPointF{320, 300}, QPoint{},          QPoint{0, -360},
                      Qt::NoButton,      Qt::NoModifier,    Qt::NoScrollPhase, false};
    QCoreApplication::sendEvent(window, &wheel);
    EXPECT_TRUE(waitUntil([&] { return view->property("contentY").toReal() > before; }));

    QQuickItem* field = find(view, [](QQuickItem* i) { return i->objectName() == QLatin1String("trackSearchField"); });
    ASSERT_TRUE(field);
    // The wheel may have moved the field out of view, and it has to be on screen to be clicked.
    QMetaObject::invokeMethod(view, "positionViewAtBeginning");
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(field));
    ASSERT_TRUE(field->hasActiveFocus());
    EXPECT_FALSE(showing(QStringLiteral("Suites"))) << "the header hides while searching";
    QSignalSpy refreshed{model, &TrackListModel::rowsRefreshed};
    type(QStringLiteral("gigue"));
    // Each letter changes the query, so several reads may follow; waiting for the count does not
    // depend on how many. Lower case finds "Gigue", as the filter ignores case.
    ASSERT_TRUE(waitUntil([&] { return model->trackCount() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return showing(QStringLiteral("Gigue")) != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return showing(QStringLiteral("Disc 1")) == nullptr; })) << "one disc left: no disc headings";
    type(QStringLiteral("zz"));
    ASSERT_TRUE(waitUntil([&] { return model->trackCount() == 0; }));
    EXPECT_TRUE(waitUntil([&] { return showing(QStringLiteral("No tracks available")) != nullptr; }));
}

// A mouse drag on a row drags its track out and leaves the list where it is.
TEST_F(TrackListViewTest, AMouseDragOnARowDragsItsTrackOutAndDoesNotScroll)
{
    const qreal contentY = view->property("contentY").toReal();
    // The signal belongs to the QML type and has no C++ member to point to, hence the text form.
    QSignalSpy started{list, SIGNAL(trackDragStarted(QString))};
    QQuickItem* title = showing(QStringLiteral("Courante"));
    ASSERT_TRUE(title);
    const QPoint from = centreOf(title);
    // The drag runs an event loop of its own until the button is let go; let it go once the drag is on.
    std::function<void()> releaseOnceStarted = [&] {
        if (started.isEmpty()) {
            QTimer::singleShot(0, window, releaseOnceStarted);
            return;
        }
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + QPoint{0, -60});
    };
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    // Queued before the first move, since the move that starts the drag may not return until the
    // button is released.
    QTimer::singleShot(0, window, releaseOnceStarted);
    // At most 15 moves of 4 each, upwards, the way that would scroll the list if the view took the
    // drag. They stop as soon as the drag has begun.
    for (int dy = 4; dy <= 60 && started.isEmpty(); dy += 4)
        QTest::mouseMove(window, from - QPoint{0, dy});
    if (started.isEmpty()) {
        ASSERT_TRUE(started.wait(10'000));
    }
    EXPECT_EQ(started.at(0).at(0).toString(), hexId(0x33));
    EXPECT_EQ(view->property("contentY").toReal(), contentY);
}

// The lower window, 520 instead of 760, keeps the last track out of view until the list scrolls to
// it.
class HighlightedTrackListViewTest : public TrackListViewTest {
protected:
    QString highlight() const override { return hexId(0x32); }
    int height() const override { return 520; }
};

TEST_F(HighlightedTrackListViewTest, TheHighlightedTrackIsScrolledToTheCentre)
{
    // The last row, out of view at first; the list brings it to the middle once the rows are there.
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem* row = showing(QStringLiteral("Allemande"));
        return row && inView(row);
    }));
    // Compared with originY because a list's content need not start at 0: a header above the first
    // row puts the origin below zero.
    EXPECT_GT(view->property("contentY").toReal(), view->property("originY").toReal());
}

// The playlist table in the song table's view: a double click on an entry whose track is gone plays
// nothing and opens no menu; one on an entry with a track plays from its place among those with tracks.
TEST(PlaylistTableViewTest, TrackLessRowsNeitherPlayNorOpenAMenu)
{
    QStringList messages;
    std::optional<sorvel::testing::QtWarnings> qtWarnings{std::in_place, messages};
    blurhashimage::installIconTheme();
    TrackListStore fixture;
    std::vector<model::PlaylistEntryUpsert> entries;
    for (int track : {1, 2, 4})
        entries.push_back({QStringLiteral("e%1").arg(track), hexId(track)});
    fixture.store().syncWrites().replacePlaylist({QStringLiteral("p1"), QStringLiteral("Mix"), QStringLiteral("mix"), {}, {}, at()},
                                                 entries, at());
    // Deletes the track with plain SQL, so the playlist entry stays and points to nothing. Done
    // before the model gets the persistence, so its first read already sees the gap.
    fixture.store().database().exec("DELETE FROM tracks WHERE id = '" + hexId(2).toStdString() + "'");
    PlaylistItemsTableModel items;
    items.setPlaylistId(QStringLiteral("p1"));
    QSignalSpy refreshed{&items, &PlaylistItemsTableModel::rowsRefreshed};
    items.setPersistence(fixture.persistence.get());
    ASSERT_TRUE(refreshed.wait(30'000));
    {
        // The scope destroys page, component and engine, in that order, before the warnings are
        // compared below; `items` lives outside, as the page only borrows it.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component{&engine};
        component.setData(R"(
import QtQuick
import QtQuick.Controls
import Sorvel.Tracks
ApplicationWindow {
    width: 800; height: 300; visible: true
    required property TrackTableModel items
    SongsTableView { objectName: "view"; anchors.fill: parent; model: items }
}
)",
                          QUrl{QStringLiteral("qrc:/PlaylistTableViewTest.qml")});
        std::unique_ptr<QObject> root{
            component.createWithInitialProperties({{QStringLiteral("items"), QVariant::fromValue<QObject*>(&items)}})};
        ASSERT_TRUE(root) << component.errorString().toStdString();
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 60'000));
        QSignalSpy activated{&items, &PlaylistItemsTableModel::activated};
        // Rows are 32 high under a 28 px header: row 1 (the gone track) and row 2 (Down to You).
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, QPoint{300, 28 + 32 + 16});
        EXPECT_EQ(activated.size(), 0);
        // The middle of row 1: 28 for the header, 32 for row 0 and 16 for half a row, 76 in all.
        QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, QPoint{300, 28 + 32 + 16});
        QObject* view = root->findChild<QObject*>(QStringLiteral("view"));
        ASSERT_TRUE(view);
        EXPECT_FALSE(view->property("menu").value<QObject*>()->property("visible").toBool());
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, QPoint{300, 28 + 64 + 16});
        ASSERT_EQ(activated.size(), 1);
        // Row 2 of the table is index 1 among the tracks that exist, {1, 4}; the index has to fit
        // the list sent with it, or the wrong track would start.
        EXPECT_EQ(activated.at(0).at(0).toStringList(), (QStringList{hexId(1), hexId(4)}));
        EXPECT_EQ(activated.at(0).at(1).toInt(), 1);
    }
    qtWarnings.reset();
    EXPECT_EQ(messages.join(QLatin1Char('\n')).toStdString(), "") << "QML and Qt warnings";
}

} // namespace
