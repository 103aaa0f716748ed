/*
 * Works the songs table in a real window with mouse and keys and checks selection, activation, the
 * row menu, dragging and what a screen reader is told. Each test has its own store, model and
 * engine; input goes in as window events, and results are read from item properties, model signals
 * or the accessibility interface. A write to the store reaches the view only after flushChanges
 * and the rowsRefreshed that follows. Warnings gather in one list from set-up to the end of the
 * window, and a single entry fails the test.
 */
#include "testing/model/SongsFixture.h"
#include "BlurhashImage/ThemeIcons.h"
#include "Sorvel/tracks/SongsTableModel.h"
#include "testing/QtWarnings.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <optional>

// The window's import names the module only as text, so this reference is what brings the plugin
// into a static build.
Q_IMPORT_QML_PLUGIN(Sorvel_TracksPlugin)

using namespace sorvel;
using namespace sorvel::tracks;
using namespace sorvel::tracks::testing;

namespace {

const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Controls
import Sorvel.Tracks
ApplicationWindow {
    width: 900; height: 400; visible: true
    required property SongsTableModel songs
    SongsTableView { objectName: "view"; anchors.fill: parent; model: songs }
}
)";

class SongsTableViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Started before anything else, so messages from loading the icons, the model and the QML
        // are recorded too. The list is declared ahead of the recorder and so outlives it.
        qtWarnings.emplace(messages);
        blurhashimage::installIconTheme();
        QSignalSpy refreshed{&songs, &SongsTableModel::rowsRefreshed};
        songs.setPersistence(fixture.persistence.get());
        ASSERT_TRUE(refreshed.wait(30'000));

        engine.addImportPath(QStringLiteral("qrc:/"));
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError>& warnings) {
            for (const auto& w : warnings)
                messages << w.toString();
        });
        QQmlComponent component{&engine};
        component.setData(kWindow, QUrl{QStringLiteral("qrc:/SongsTableViewTest.qml")});
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // songs is required by the window, so it is handed over at creation; setting it afterwards
        // would be too late. The model still belongs to the test object.
        root.reset(component.createWithInitialProperties({{QStringLiteral("songs"), QVariant::fromValue(&songs)}}));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 60'000));
        view = find(window->contentItem(), [](QQuickItem* i) { return i->objectName() == QLatin1String("view"); });
        ASSERT_TRUE(view);
    }
    void TearDown() override
    {
        // The order counts: the window is destroyed while messages are still recorded, then the
        // recording ends, and only then is the list compared.
        root.reset();
        qtWarnings.reset();
        EXPECT_EQ(messages, QStringList{}) << "QML and Qt warnings";
    }

    // Walks the visual tree depth first, testing an item before its children, and returns the
    // first match. A null start gives null, so the result of one search can be the start of the
    // next.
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
    /// The visible cell of the table showing `text`.
    QQuickItem* cellShowing(const QString& text)
    {
        QQuickItem* table = find(view, [](QQuickItem* i) { return i->objectName() == QLatin1String("songsTable"); });
        // Other items can have a text property too, so the class is checked as well. The match is
        // the label; callers get its parent, the cell, which has the row's height, position and
        // colour.
        QQuickItem* label = find(table, [&](QQuickItem* i) {
            return i->isVisible() && i->property("text").toString() == text && i->inherits("QQuickText");
        });
        return label ? label->parentItem() : nullptr;
    }
    QPoint centreOf(QQuickItem* item) const { return item->mapToScene(QPointF{item->width() / 2, item->height() / 2}).toPoint(); }
    int selectedRow() const { return view->property("selectedRow").toInt(); }
    // Taken from the view's property as a plain QObject, so the tests work it through its
    // properties and close() and need no C++ type for it.
    QObject* menu() const { return view->property("menu").value<QObject*>(); }

    QStringList messages;
    std::optional<sorvel::testing::QtWarnings> qtWarnings;
    SongsStore fixture;
    SongsTableModel songs;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    // Both pointers lead into the tree that root owns and must not be used once root is reset.
    QQuickWindow* window = nullptr;
    QQuickItem* view = nullptr;
};

TEST_F(SongsTableViewTest, ShowsTheRowsUnderTheHeaders)
{
    for (const char* text : {"Title", "Artists", "Album", "Duration", "Date added"})
        EXPECT_TRUE(find(view, [&](QQuickItem* i) { return i->property("text").toString() == QLatin1String(text); })) << text;
    for (const char* text : {"Untitled", "Amelia", "Carey", "Down to You", "River", "65:00", "Untitled album"})
        EXPECT_TRUE(cellShowing(QString::fromLatin1(text))) << text;
    QQuickItem* amelia = cellShowing(QStringLiteral("Amelia"));
    QQuickItem* carey = cellShowing(QStringLiteral("Carey"));
    ASSERT_TRUE(amelia && carey);
    EXPECT_EQ(amelia->height(), 32);
    // Amelia is in row 1 and Carey in row 2. Their tops lie exactly one row height apart, so there
    // is no gap between rows.
    EXPECT_EQ(carey->y() - amelia->y(), 32);
    // Alternating rows.
    EXPECT_NE(amelia->property("color"), carey->property("color"));
}

TEST_F(SongsTableViewTest, DoubleClickAndReturnActivateTheSelectedRowButKeypadEnterDoesNot)
{
    QSignalSpy activated{&songs, &SongsTableModel::activated};
    // The two clicks together select the row and activate it once, not twice.
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(cellShowing(QStringLiteral("Carey"))));
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.at(0).at(1).toInt(), 2);
    EXPECT_EQ(selectedRow(), 2);

    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(cellShowing(QStringLiteral("Untitled"))));
    EXPECT_EQ(selectedRow(), 0);
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_EQ(selectedRow(), 1);
    // Key_Enter is the key on the keypad and Key_Return the main one. The count stays at the 1
    // left by the double click, and only Return raises it to 2, for row 1.
    QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(activated.size(), 1);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_EQ(activated.size(), 2);
    EXPECT_EQ(activated.at(1).at(1).toInt(), 1);
}

TEST_F(SongsTableViewTest, ARightClickOpensTheSongMenuOfThatRowWithoutSelectingIt)
{
    // Five rows of 32 take 160 pixels, so y = 380 is under the last row but still inside the
    // window.
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, QPoint{300, 380}); // below the last row
    EXPECT_FALSE(menu()->property("visible").toBool());

    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, centreOf(cellShowing(QStringLiteral("Down to You"))));
    ASSERT_TRUE(menu()->property("visible").toBool());
    EXPECT_EQ(menu()->property("trackId").toString(), hexId(4));
    EXPECT_EQ(selectedRow(), -1);
    // While the menu is open the rows must not shift beneath it. Closing has to end the hold, or
    // the table would stop following the store.
    EXPECT_TRUE(songs.holdUpdates());

    QStringList titles;
    // The texts are collected in the order of these names, so the comparison below is about their
    // wording, not about their order on screen.
    for (const char* name : {"menuDownload", "menuPlayNext", "menuPlayLater", "menuFavorite", "menuIgnore"}) {
        QObject* item = menu()->findChild<QObject*>(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        titles << item->property("text").toString();
    }
    EXPECT_EQ(titles, (QStringList{"Download", "Play next", "Play later", "Favorite", "Ignore"}));
    QMetaObject::invokeMethod(menu(), "close");
    EXPECT_FALSE(songs.holdUpdates());
}

// By keys alone: Up/Down, Page Up/Down and Home/End select, letters select the first row whose title
// starts with them, Return plays, the menu key and Shift+F10 open the selected row's menu under a ring;
// a screen reader reads the table's selected row and each cell with its column.
TEST_F(SongsTableViewTest, TheKeysSelectFindTitlesPlayAndOpenTheRowsMenu)
{
    QSignalSpy refreshed{&songs, &SongsTableModel::rowsRefreshed};
    // Carousel shares its first three letters with Carey. That gives the fourth letter something
    // to decide and a repeated "c" two rows to go round.
    fixture.store().syncWrites().upsertTracks(QStringLiteral("lib"), {song(6, "Carousel", "Anna", hexId(0xa2).toUtf8(), 10, at(5))},
                                              at());
    fixture.persistence->flushChanges();
    ASSERT_TRUE(refreshed.wait(30'000));
    QQuickItem* table = find(view, [](QQuickItem* i) { return i->objectName() == QLatin1String("songsTable"); });
    ASSERT_TRUE(table);
    // An hour between letters, so that a slow run cannot end the word being typed. In the steps
    // below, Home is what clears it.
    view->property("typeAhead").value<QObject*>()->setProperty("interval", 3'600'000); // no pause between letters
    // Key events go to the item with active focus, so without this the table would not get them.
    table->forceActiveFocus();
    ASSERT_TRUE(table->hasActiveFocus());

    // Rows: Untitled, Amelia, Carey, Carousel, Down to You, River.
    struct Step {
        const char* keys;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;
    };
    // Each step starts from the row and the letters left by the one before, so their order cannot
    // be changed freely. In "caro" the first three letters stay on Carey, row 2, and the "o"
    // leaves only Carousel, row 3. After Home, "c" typed three times gives 2, 3 and 2.
    const Step steps[] = {
        {"Up selects the first", Qt::Key_Up, {}, 0},
        {"Down", Qt::Key_Down, {}, 1},
        {"Down", Qt::Key_Down, {}, 2},
        {"Up", Qt::Key_Up, {}, 1},
        {"End", Qt::Key_End, {}, 5},
        {"Down at the end", Qt::Key_Down, {}, 5},
        {"Home", Qt::Key_Home, {}, 0},
        {"Up at the top", Qt::Key_Up, {}, 0},
        {"Page Down", Qt::Key_PageDown, {}, 5},
        {"Page Up", Qt::Key_PageUp, {}, 0},
        {"d", Qt::Key_D, {}, 4},
        {"Home", Qt::Key_Home, {}, 0},
        {"c", Qt::Key_C, {}, 2},
        {"ca", Qt::Key_A, {}, 2},
        {"car", Qt::Key_R, {}, 2},
        {"caro", Qt::Key_O, {}, 3},
        {"Home clears the letters", Qt::Key_Home, {}, 0},
        {"c", Qt::Key_C, {}, 2},
        {"c again: the next", Qt::Key_C, {}, 3},
        {"c again: round to the first", Qt::Key_C, {}, 2},
        {"ccx matches nothing and stays", Qt::Key_X, {}, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        QTest::keyClick(window, step.key, step.modifiers);
        EXPECT_EQ(selectedRow(), step.row);
    }

    QSignalSpy activated{&songs, &SongsTableModel::activated};
    // The last step left Carey selected, so Return must report row 2.
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.at(0).at(1).toInt(), 2);

    QQuickItem* ring = find(view, [](QQuickItem* i) { return i->objectName() == QLatin1String("menuRowRing"); });
    ASSERT_TRUE(ring);
    EXPECT_FALSE(ring->isVisible());
    // Both ways to open the menu go through the same checks. Escape closes it at the end of each
    // pass, so the second starts from the same state as the first.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers{}}, std::pair{Qt::Key_F10, Qt::KeyboardModifiers{Qt::ShiftModifier}}}) {
        QTest::keyClick(window, key, modifiers);
        ASSERT_TRUE(menu()->property("visible").toBool());
        EXPECT_EQ(menu()->property("trackId").toString(), hexId(2));
        EXPECT_TRUE(ring->isVisible());
        // Row 2 starts at 2 * 32 = 64, and the ring sits one pixel inside it, at 65.
        EXPECT_EQ(ring->y(), 2 * 32 + 1);
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_FALSE(menu()->property("visible").toBool());
        EXPECT_FALSE(ring->isVisible());
        EXPECT_EQ(activated.size(), 1) << "the menu key plays nothing";
        EXPECT_EQ(selectedRow(), 2);
    }

    QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(table);
    ASSERT_TRUE(readable);
    EXPECT_EQ(readable->role(), QAccessible::Table);
    EXPECT_EQ(readable->text(QAccessible::Name), QStringLiteral("Songs"));
    // The description is the selected row as text, title and then artists. It gains "playing" once
    // that row's track plays, and the same interface object reports the change.
    EXPECT_EQ(readable->text(QAccessible::Description), QStringLiteral("Carey, Joni"));
    songs.setNowPlaying(hexId(2), true);
    EXPECT_EQ(readable->text(QAccessible::Description), QStringLiteral("Carey, Joni, playing"));
    QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(cellShowing(QStringLiteral("Carey")));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    // The column's header comes first, so a cell makes sense when it is read out alone.
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("Title: Carey"));
}

// A right click marks the row its menu works on with a ring and still selects nothing.
TEST_F(SongsTableViewTest, TheRowARightClickOpensTheMenuOfIsRingedWhileItIsOpen)
{
    QQuickItem* ring = find(view, [](QQuickItem* i) { return i->objectName() == QLatin1String("menuRowRing"); });
    ASSERT_TRUE(ring);
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, centreOf(cellShowing(QStringLiteral("Down to You"))));
    ASSERT_TRUE(menu()->property("visible").toBool());
    EXPECT_TRUE(ring->isVisible());
    // Down to You is in row 3, which starts at 96; one pixel further in is 97.
    EXPECT_EQ(ring->y(), 3 * 32 + 1);
    EXPECT_EQ(selectedRow(), -1);
    QMetaObject::invokeMethod(menu(), "close");
    EXPECT_FALSE(ring->isVisible());
}

// The selection is the track: rows a sync adds above it and a rename that moves it keep the
// highlight and Return on that track.
TEST_F(SongsTableViewTest, TheSelectionFollowsItsTrackThroughRowsAddedAboveAndARename)
{
    QSignalSpy activated{&songs, &SongsTableModel::activated};
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(cellShowing(QStringLiteral("Carey"))));
    ASSERT_EQ(selectedRow(), 2);
    // Makes one change and returns once its rows are in the table. The write has to come before
    // flushChanges, which announces it.
    const auto reread = [&](auto write) {
        QSignalSpy refreshed{&songs, &SongsTableModel::rowsRefreshed};
        write();
        fixture.persistence->flushChanges();
        ASSERT_TRUE(refreshed.wait(30'000));
    };
    const QByteArray a1 = hexId(0xa1).toUtf8();
    reread([&] {
        fixture.store().syncWrites().upsertTracks(
            QStringLiteral("lib"), {song(6, "Aardvark", "Joni", a1, 10, at(5)), song(7, "Abacus", "Joni", a1, 10, at(5))}, at());
    });
    EXPECT_EQ(songs.trackIdForRow(selectedRow()), hexId(2));
    // The rows are now Untitled, Aardvark, Abacus, Amelia and Carey. A selection kept as a row
    // number would still say 2 and point to Abacus.
    EXPECT_EQ(selectedRow(), 4);
    // Renamed to sort first.
    reread([&] {
        fixture.store().syncWrites().upsertTracks(QStringLiteral("lib"), {song(2, "Aa Carey", "Joni", a1, 3900, at(1))}, at());
    });
    // "Aa Carey" sorts before "Aardvark" but after the song without a name, which keeps row 0.
    EXPECT_EQ(selectedRow(), 1);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.at(0).at(1).toInt(), 1);
    // The ids have to be in the new order too, so that the row handed over still points to the
    // renamed song.
    EXPECT_EQ(activated.at(0).at(0).toStringList().at(1), hexId(2));
    // A track that leaves the table (its library is off) takes the selection along.
    reread([&] {
        fixture.store().syncWrites().upsertTracks(QStringLiteral("off"), {song(2, "Aa Carey", "Joni", a1, 3900, at(1))}, at());
    });
    // With the track gone the selection is empty. It must not fall to the neighbour that moved up
    // into the row, or Return would play a song nobody chose.
    EXPECT_EQ(selectedRow(), -1);
}

// A mouse drag on a row is the track's drag, not a scroll: the table stays where it is and the drag
// carries that row's track.
TEST_F(SongsTableViewTest, AMouseDragOnARowDragsItsTrackOutAndDoesNotScroll)
{
    QQuickItem* table = find(view, [](QQuickItem* i) { return i->objectName() == QLatin1String("songsTable"); });
    ASSERT_TRUE(table);
    const qreal contentY = table->property("contentY").toReal();
    // The signal comes from QML, so it is named by its text, including the type of its argument.
    QSignalSpy started{view, SIGNAL(trackDragStarted(QString))};
    const QPoint from = centreOf(cellShowing(QStringLiteral("Carey")));
    // The drag runs an event loop of its own until the button is let go; let it go once the drag is on.
    std::function<void()> releaseOnceStarted = [&] {
        // Until the drag is reported, the function queues itself again. A zero timer runs on each
        // turn of whichever event loop is active, so it also gets its turn inside the drag's own
        // loop.
        if (started.isEmpty()) {
            QTimer::singleShot(0, window, releaseOnceStarted);
            return;
        }
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + QPoint{0, 60});
    };
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    // Queued before the first move, because a move that starts the drag may not return until the
    // button is released. Queued after the moves, the release would come too late to end it.
    QTimer::singleShot(0, window, releaseOnceStarted);
    // Moves down in steps of 4 pixels, at most 15 of them, to get past the distance at which a
    // press becomes a drag, and stops as soon as the drag has started.
    for (int dy = 4; dy <= 60 && started.isEmpty(); dy += 4)
        QTest::mouseMove(window, from + QPoint{0, dy});
    // wait() needs a signal that comes after the call, so it is skipped when the drag has already
    // been reported.
    if (started.isEmpty()) {
        ASSERT_TRUE(started.wait(10'000));
    }
    EXPECT_EQ(started.at(0).at(0).toString(), hexId(2));
    // The drag went straight down, the direction in which the table scrolls, so an unchanged
    // position shows that the table did not take the movement for itself.
    EXPECT_EQ(table->property("contentY").toReal(), contentY);
}

} // namespace
