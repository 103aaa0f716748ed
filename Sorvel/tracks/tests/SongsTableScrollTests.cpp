// The songs table in a real window over 100,000 songs: the marker survives scrolling to the end and
// back with the scroll bar, and the person resizes the fixed columns by their header handles.

#include "testing/model/SongsFixture.h"
#include "BlurhashImage/ThemeIcons.h"
#include "Sorvel/style/Theme.h"
#include "Sorvel/tracks/SongsTableModel.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

// The window below names the QML module only in its import text. This line refers to the plugin
// from C++, so a static build links it in and the import can be resolved.
Q_IMPORT_QML_PLUGIN(Sorvel_TracksPlugin)

using namespace sorvel;
using namespace sorvel::tracks;
using namespace sorvel::tracks::testing;

namespace {

// songs is a required property, so creating the window fails unless the model is passed along. The
// tests look items up by object name, starting with "view".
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

// The total with the five songs the store starts with; the suite adds the other 99,995.
constexpr int kSongs = 100'000;

// The filled store is shared by the tests of the suite, while the model, engine and window are
// made anew for each one. A test must leave the store as it found it, because SetUp insists on
// exactly kSongs rows.
class SongsTableScrollTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        fixture = new SongsStore;
        std::vector<model::TrackUpsert> page;
        for (int n = 100; n < 100 + kSongs - 5; ++n) {
            page.push_back(song(n, "Song", "Artist", nullptr, 200, at()));
            // n runs up to 100,094, so six digits are needed for text order to match number order.
            page.back().sortName = QStringLiteral("song %1").arg(n, 6, 10, QLatin1Char('0'));
            if (page.size() == 5000) {
                fixture->store().syncWrites().upsertTracks(QStringLiteral("lib"), page, at());
                page.clear();
            }
        }
        // The loop writes 19 full pages of 5,000 songs; the 4,995 left over are written here.
        fixture->store().syncWrites().upsertTracks(QStringLiteral("lib"), page, at());
    }
    static void TearDownTestSuite()
    {
        // By now each test object is gone along with its model, so no model outlives the store it
        // reads from.
        delete fixture;
        fixture = nullptr;
    }

    void SetUp() override
    {
        blurhashimage::installIconTheme();
        // One spy serves the whole loop: every refresh wakes it, and the row count decides whether
        // another read is still due.
        QSignalSpy refreshed{&songs, &SongsTableModel::rowsRefreshed};
        songs.setPersistence(fixture->persistence.get());
        // The first window, then the whole list.
        while (songs.rowCount() < kSongs)
            ASSERT_TRUE(refreshed.wait(60'000));
        ASSERT_EQ(songs.rowCount(), kSongs);
        engine.addImportPath(QStringLiteral("qrc:/"));
        // Warnings are only collected here. TearDown compares the list, so a faulty binding fails
        // the test even when its own checks pass.
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError>& warnings) {
            for (const auto& w : warnings)
                messages << w.toString();
        });
        QQmlComponent component{&engine};
        component.setData(kWindow, QUrl{QStringLiteral("qrc:/SongsTableScrollTest.qml")});
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        root.reset(component.createWithInitialProperties({{QStringLiteral("songs"), QVariant::fromValue(&songs)}}));
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        // Cells are created as the table is laid out for display, so a search before the window is
        // exposed could miss them.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 60'000));
        // named() passes a null item through as null, so the check on table covers the view and
        // its content as well.
        view = named(window->contentItem(), "view");
        table = named(view, "songsTable");
        ASSERT_TRUE(table);
    }
    void TearDown() override
    {
        // The window goes first, so warnings from taking it down are in the list before it is
        // compared.
        root.reset();
        EXPECT_EQ(messages, QStringList{}) << "QML warnings";
    }

    // Searches depth first along the visual children. Cells made by a table hang in the visual
    // tree, and a search through QObject children need not find them.
    static QQuickItem* named(QQuickItem* item, const char* name)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == QLatin1String(name))
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = named(child, name))
                return found;
        return nullptr;
    }
    /// Rows of the visible markers.
    QList<int> markedRows() const
    {
        QList<int> rows;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            // isVisible is false as well when an ancestor is hidden, so a marker inside a hidden
            // cell does not count. The row is a property of the cell, the marker's parent.
            if (item->objectName() == QLatin1String("nowPlayingMarker") && item->isVisible())
                rows << item->parentItem()->property("row").toInt();
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(table);
        return rows;
    }
    /// Rows whose title (the column after the marker) is drawn in the accent.
    QList<int> accentTitleRows() const
    {
        QList<int> rows;
        // Taken from the theme of the engine that draws the table, so the comparison holds
        // whatever the accent is.
        const QColor accent = style::Theme::of(qmlEngine(table))->accent();
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            // inherits() checks the class by name, which avoids a private Qt header. The parent is
            // the cell, which carries both row and column; column 1 is the title.
            if (item->inherits("QQuickText") && item->parentItem() && item->parentItem()->property("column").toInt() == 1
                && item->parentItem()->isVisible() && item->property("color").value<QColor>() == accent)
                rows << item->parentItem()->property("row").toInt();
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(table);
        return rows;
    }
    /// Drags the vertical scroll bar's handle to `fraction` of its track (0 top, 1 bottom).
    void dragScrollBar(double fraction)
    {
        QQuickItem* bar = named(view, "songsScrollBar");
        ASSERT_TRUE(bar);
        auto* handle = bar->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(handle);
        const QPoint from = handle->mapToScene(QPointF{handle->width() / 2, handle->height() / 2}).toPoint();
        // At 0 and 1 the target is the very edge of the bar, half a handle further than the
        // handle's centre can go. The bar stops at its end, so both extremes are reached for sure.
        const QPoint to = bar->mapToScene(QPointF{bar->width() / 2, fraction * bar->height()}).toPoint();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        // Multiplying before dividing keeps the last step exact: (to - from) * 10 / 10 is the
        // whole way, while dividing first would round to whole pixels.
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(window, from + (to - from) * step / 10);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
    }

    static inline SongsStore* fixture = nullptr;
    QStringList messages;
    SongsTableModel songs;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    QQuickItem* view = nullptr;
    QQuickItem* table = nullptr;
};

// The playing row shows the mark and its title in the accent, and only it.
TEST_F(SongsTableScrollTest, AHundredThousandRowsScrolledToTheEndAndBackKeepTheMarker)
{
    // Row 3 is on view at the top and far out of view at the end, so its cells have to go and come
    // back.
    const QString playing = songs.trackIdForRow(3);
    songs.setNowPlaying(playing, true);
    ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
    EXPECT_EQ(markedRows(), QList<int>{3});
    EXPECT_EQ(accentTitleRows(), QList<int>{3});

    dragScrollBar(1.0);
    ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
    // The bottom row must be above 99,980. The window is 400 high and has room for only about a
    // dozen rows, so this holds only close to the end.
    EXPECT_GT(table->property("bottomRow").toInt(), kSongs - 20) << "at the end";
    // A table view may reuse cells that were scrolled away, and a stale marker would then turn up
    // here on some other row.
    EXPECT_EQ(markedRows(), QList<int>{}) << "no marker on another track";
    EXPECT_EQ(accentTitleRows(), QList<int>{}) << "no accent on another title";

    dragScrollBar(0.0);
    ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
    EXPECT_EQ(table->property("topRow").toInt(), 0);
    EXPECT_EQ(markedRows(), QList<int>{3});
    EXPECT_EQ(accentTitleRows(), QList<int>{3});
    EXPECT_EQ(songs.trackIdForRow(3), playing);

    // Another track playing moves both.
    songs.setNowPlaying(songs.trackIdForRow(5), true);
    ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
    EXPECT_EQ(markedRows(), QList<int>{5});
    EXPECT_EQ(accentTitleRows(), QList<int>{5});
}

TEST_F(SongsTableScrollTest, TheFixedColumnsAreResizedByTheirHandlesAndTheRestShareTheWidth)
{
    // columnWidth is a function written in QML, so it is called by name and both its argument and
    // its result travel as QVariant.
    const auto width = [&](int column) {
        QVariant w;
        QMetaObject::invokeMethod(view, "columnWidth", Q_RETURN_ARG(QVariant, w), Q_ARG(QVariant, column));
        return w.toDouble();
    };
    ASSERT_EQ(width(SongsTableModel::Duration), 80);
    const double title = width(SongsTableModel::Title);
    // Handles are numbered by column, and 4 is Duration, the column measured below.
    QQuickItem* handle = named(view, "resizeHandle4");
    ASSERT_TRUE(handle);
    EXPECT_FALSE(named(view, "resizeHandle1")->isVisible()) << "Title shares the rest";
    // The playing mark's and the favourite mark's columns are the person's to widen too.
    for (const int column : {SongsTableModel::Marker, SongsTableModel::Favorite}) {
        QQuickItem* markHandle = named(view, QStringLiteral("resizeHandle%1").arg(column).toLatin1().constData());
        ASSERT_TRUE(markHandle) << column;
        EXPECT_TRUE(markHandle->isVisible()) << column;
        EXPECT_EQ(width(column), 28) << column;
    }
    const QPoint from = handle->mapToScene(QPointF{handle->width() / 2, handle->height() / 2}).toPoint();
    // The signal is declared in QML and has no C++ member to point to, so it is named as a string.
    QSignalSpy resized{view, SIGNAL(resizedWidthsChanged())};
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    // Each move is followed until the width shows it, 90, 100, 110 and then 120, before the next
    // one is sent.
    for (int step = 1; step <= 4; ++step) {
        QTest::mouseMove(window, from + QPoint{10 * step, 0});
        // The window hands moves on with its next frame.
        while (width(SongsTableModel::Duration) != 80 + 10 * step)
            ASSERT_TRUE(resized.wait(60'000)) << step;
    }
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + QPoint{40, 0});
    ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
    // 80 plus the 40 dragged. Title then loses 40 * 3 / 8 = 15, with one pixel of leeway for
    // rounding.
    EXPECT_EQ(width(SongsTableModel::Duration), 120);
    // Title gives up its share of the 40 (3 of the shared columns' 8 parts).
    EXPECT_NEAR(width(SongsTableModel::Title), title - 40.0 * 3 / 8, 1.0);
    EXPECT_EQ(songs.rowCount(), kSongs);
}

} // namespace
