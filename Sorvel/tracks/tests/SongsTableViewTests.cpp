#include "testing/model/SongsFixture.h"
#include "BlurhashImage/ThemeIcons.h"
#include "Sorvel/tracks/SongsTableModel.h"
#include "testing/QtWarnings.h"

#include <gtest/gtest.h>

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
        root.reset();
        qtWarnings.reset();
        EXPECT_EQ(messages, QStringList{}) << "QML and Qt warnings";
    }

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
        QQuickItem* label = find(table, [&](QQuickItem* i) {
            return i->isVisible() && i->property("text").toString() == text && i->inherits("QQuickText");
        });
        return label ? label->parentItem() : nullptr;
    }
    QPoint centreOf(QQuickItem* item) const
    {
        return item->mapToScene(QPointF{item->width() / 2, item->height() / 2}).toPoint();
    }
    int selectedRow() const { return view->property("selectedRow").toInt(); }
    QObject* menu() const { return view->property("menu").value<QObject*>(); }

    QStringList messages;
    std::optional<sorvel::testing::QtWarnings> qtWarnings;
    SongsStore fixture;
    SongsTableModel songs;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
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
    EXPECT_EQ(carey->y() - amelia->y(), 32);
    // Alternating rows.
    EXPECT_NE(amelia->property("color"), carey->property("color"));
}

TEST_F(SongsTableViewTest, DoubleClickAndReturnActivateTheSelectedRowButKeypadEnterDoesNot)
{
    QSignalSpy activated{&songs, &SongsTableModel::activated};
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(cellShowing(QStringLiteral("Carey"))));
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.at(0).at(1).toInt(), 2);
    EXPECT_EQ(selectedRow(), 2);

    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(cellShowing(QStringLiteral("Untitled"))));
    EXPECT_EQ(selectedRow(), 0);
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_EQ(selectedRow(), 1);
    QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(activated.size(), 1);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_EQ(activated.size(), 2);
    EXPECT_EQ(activated.at(1).at(1).toInt(), 1);
}

TEST_F(SongsTableViewTest, ARightClickOpensTheSongMenuOfThatRowWithoutSelectingIt)
{
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, QPoint{300, 380});   // below the last row
    EXPECT_FALSE(menu()->property("visible").toBool());

    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, centreOf(cellShowing(QStringLiteral("Down to You"))));
    ASSERT_TRUE(menu()->property("visible").toBool());
    EXPECT_EQ(menu()->property("trackId").toString(), hexId(4));
    EXPECT_EQ(selectedRow(), -1);
    EXPECT_TRUE(songs.holdUpdates());

    QStringList titles;
    for (const char* name : {"menuDownload", "menuPlayNext", "menuPlayLater", "menuFavorite", "menuIgnore"}) {
        QObject* item = menu()->findChild<QObject*>(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        titles << item->property("text").toString();
    }
    EXPECT_EQ(titles, (QStringList{"Download", "Play next", "Play later", "Favorite", "Ignore"}));
    QMetaObject::invokeMethod(menu(), "close");
    EXPECT_FALSE(songs.holdUpdates());
}

// The selection is the track: rows a sync adds above it and a rename that moves it keep the
// highlight and Return on that track.
TEST_F(SongsTableViewTest, TheSelectionFollowsItsTrackThroughRowsAddedAboveAndARename)
{
    QSignalSpy activated{&songs, &SongsTableModel::activated};
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(cellShowing(QStringLiteral("Carey"))));
    ASSERT_EQ(selectedRow(), 2);
    const auto reread = [&](auto write) {
        QSignalSpy refreshed{&songs, &SongsTableModel::rowsRefreshed};
        write();
        fixture.persistence->flushChanges();
        ASSERT_TRUE(refreshed.wait(30'000));
    };
    const QByteArray a1 = hexId(0xa1).toUtf8();
    reread([&] {
        fixture.store().upsertTracks(QStringLiteral("lib"), {song(6, "Aardvark", "Joni", a1, 10, at(5)),
                                                             song(7, "Abacus", "Joni", a1, 10, at(5))}, at());
    });
    EXPECT_EQ(songs.trackIdForRow(selectedRow()), hexId(2));
    EXPECT_EQ(selectedRow(), 4);
    // Renamed to sort first.
    reread([&] { fixture.store().upsertTracks(QStringLiteral("lib"), {song(2, "Aa Carey", "Joni", a1, 3900, at(1))}, at()); });
    EXPECT_EQ(selectedRow(), 1);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.at(0).at(1).toInt(), 1);
    EXPECT_EQ(activated.at(0).at(0).toStringList().at(1), hexId(2));
    // A track that leaves the table (its library is off) takes the selection along.
    reread([&] { fixture.store().upsertTracks(QStringLiteral("off"), {song(2, "Aa Carey", "Joni", a1, 3900, at(1))}, at()); });
    EXPECT_EQ(selectedRow(), -1);
}

// A mouse drag on a row is the track's drag, not a scroll: the table stays where it is and the drag
// carries that row's track.
TEST_F(SongsTableViewTest, AMouseDragOnARowDragsItsTrackOutAndDoesNotScroll)
{
    QQuickItem* table = find(view, [](QQuickItem* i) { return i->objectName() == QLatin1String("songsTable"); });
    ASSERT_TRUE(table);
    const qreal contentY = table->property("contentY").toReal();
    QSignalSpy started{view, SIGNAL(trackDragStarted(QString))};
    const QPoint from = centreOf(cellShowing(QStringLiteral("Carey")));
    // The drag runs an event loop of its own until the button is let go; let it go once the drag is on.
    std::function<void()> releaseOnceStarted = [&] {
        if (started.isEmpty()) {
            QTimer::singleShot(0, window, releaseOnceStarted);
            return;
        }
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + QPoint{0, 60});
    };
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    QTimer::singleShot(0, window, releaseOnceStarted);
    for (int dy = 4; dy <= 60 && started.isEmpty(); dy += 4)
        QTest::mouseMove(window, from + QPoint{0, dy});
    if (started.isEmpty()) {
        ASSERT_TRUE(started.wait(10'000));
    }
    EXPECT_EQ(started.at(0).at(0).toString(), hexId(2));
    EXPECT_EQ(table->property("contentY").toReal(), contentY);
}

} // namespace
