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
#include "Sorvel/tracks/SongsTableModel.h"
#include "Sorvel/tracks/TrackDetailsFormatter.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QTest>
#include <QWheelEvent>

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
    /// The songs table of the Songs screen, once it holds more than `rows` rows.
    QQuickItem* songsTable(int rows)
    {
        clickSidebarRow("Songs");
        QQuickItem* host = currentHost();
        QQuickItem* table = nullptr;
        const bool shown = waitFor([&] {
            table = findItem(host, QLatin1String("songsTable"));
            return table && table->property("rows").toInt() > rows;
        });
        return shown ? table : nullptr;
    }
    /// The cell of the table's `row` and `column` (made only while in view).
    static QQuickItem* cellAt(QQuickItem* table, int row, int column)
    {
        auto* content = table->property("contentItem").value<QQuickItem*>();
        for (QQuickItem* cell : content ? content->childItems() : QList<QQuickItem*>{})
            if (cell->isVisible() && cell->property("row").isValid() && cell->property("row").toInt() == row
                && cell->property("column").toInt() == column)
                return cell;
        return nullptr;
    }
    /// The header's cell of `column`.
    static QQuickItem* headerCell(QQuickItem* header, int column)
    {
        auto* content = header->property("contentItem").value<QQuickItem*>();
        for (QQuickItem* cell : content ? content->childItems() : QList<QQuickItem*>{})
            if (cell->isVisible() && cell->property("index").isValid() && cell->property("index").toInt() == column)
                return cell;
        return nullptr;
    }
    /// The right-most scene x at which `shot` shows ink (anything far from `item`'s own fill) inside
    /// `item`; -1 for none.
    static int inkRight(const QImage& shot, QQuickItem* item)
    {
        const QColor fill = item->property("color").value<QColor>();
        const QRect box = item->mapRectToScene(QRectF{0, 0, item->width(), item->height()}).toAlignedRect();
        const qreal scale = shot.devicePixelRatio();
        int right = -1;
        for (int y = box.top() + 4; y < box.bottom() - 4; ++y)
            for (int x = box.left(); x < box.right(); ++x) {
                const QColor seen = shot.pixelColor(QPoint{int(x * scale), int(y * scale)});
                if (std::abs(seen.red() - fill.red()) + std::abs(seen.green() - fill.green()) + std::abs(seen.blue() - fill.blue())
                    > 90)
                    right = std::max(right, x);
            }
        return right;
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

// The columns fill the table (no stub after the last), Title and Artists wider than Album, rules
// between the columns but beside the playing mark and after the last; durations and their header
// flush right at the cells' padding; the wheel shows the scroll bar, which goes once the table
// stands; header clicks ask for an order, and no header shows a sort mark.
TEST_F(TracksWindowTest, TheSongsTableFillsItsWidthSetsDurationsRightAndAsksForOrders)
{
    using Column = tracks::SongsTableModel::Column;
    openSynced();
    QQuickItem* table = songsTable(30);
    ASSERT_TRUE(table);
    auto* model = table->property("model").value<tracks::TrackTableModel*>();
    ASSERT_TRUE(model);
    QQuickItem* header = findItem(currentHost(), QLatin1String("songsHeader"));
    ASSERT_TRUE(header);
    const int last = model->columnCount() - 1;
    // A grab lays out and draws what is pending.
    const QImage shot = window->grabWindow();

    QQuickItem* lastCell = cellAt(table, 0, last);
    ASSERT_TRUE(lastCell);
    EXPECT_NEAR(lastCell->mapToItem(table, QPointF{lastCell->width(), 0}).x(), table->width(), 0.5) << "no stub column";
    QQuickItem* lastHeader = headerCell(header, last);
    ASSERT_TRUE(lastHeader);
    EXPECT_NEAR(lastHeader->mapToItem(header, QPointF{lastHeader->width(), 0}).x(), header->width(), 0.5);
    const auto widthOf = [&](int column) {
        QQuickItem* cell = cellAt(table, 0, column);
        return cell ? cell->width() : -1.0;
    };
    EXPECT_NEAR(widthOf(Column::Title), widthOf(Column::Artists), 1.0);
    EXPECT_GT(widthOf(Column::Title), widthOf(Column::Album) + 40) << "titles and credits take more than albums";
    EXPECT_EQ(widthOf(Column::Duration), 80);
    EXPECT_EQ(widthOf(Column::DateAdded), 120);
    // A narrower window keeps the weights and the edge.
    const double wide = table->width();
    window->resize(1000, window->height());
    ASSERT_TRUE(waitUntil(table, SIGNAL(widthChanged()), [&] { return table->width() < wide; }));
    window->grabWindow();
    lastCell = cellAt(table, 0, last);
    ASSERT_TRUE(lastCell);
    EXPECT_NEAR(lastCell->mapToItem(table, QPointF{lastCell->width(), 0}).x(), table->width(), 0.5) << "no stub, narrower";
    EXPECT_NEAR(widthOf(Column::Title) / widthOf(Column::Album), 1.5, 0.02) << "Title 3 parts to Album's 2";
    window->resize(1280, window->height());
    ASSERT_TRUE(waitUntil(table, SIGNAL(widthChanged()), [&] { return table->width() == wide; }));
    window->grabWindow();
    for (int column = 0; column <= last; ++column) {
        QQuickItem* divider = findItem(headerCell(header, column), QLatin1String("headerDivider"));
        ASSERT_TRUE(divider) << column;
        EXPECT_EQ(divider->isVisible(), column > 0 && column < last) << column;
    }

    // The figures end at the cell's right padding (5), under a header that ends there too; a title
    // starts at the left.
    for (QQuickItem* cell :
         {cellAt(table, 0, Column::Duration), cellAt(table, 1, Column::Duration), headerCell(header, Column::Duration)}) {
        ASSERT_TRUE(cell);
        const double right = cell->mapToScene(QPointF{cell->width(), 0}).x();
        const int ink = inkRight(shot, cell);
        EXPECT_GE(ink, right - 5 - 3) << "flush right";
        EXPECT_LT(ink, right - 5 + 1) << "inside the padding";
    }
    QQuickItem* title = cellAt(table, 0, Column::Title);
    EXPECT_LT(inkRight(shot, title), title->mapToScene(QPointF{title->width() * 0.9, 0}).x()) << "titles stay left";

    // The wheel over the whole table shows the scroll bar; it goes again once the table stands still.
    QObject* bar = findItem(currentHost(), QLatin1String("songsScrollBar"));
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->property("shown").toBool());
    const qreal before = table->property("contentY").toReal();
    QSignalSpy shown{bar, SIGNAL(shownChanged())};
    const QPointF at = table->mapToScene(QPointF{table->width() / 2, table->height() / 2});
    QWheelEvent wheel{at, at, QPoint{}, QPoint{0, -360}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false};
    QCoreApplication::sendEvent(window, &wheel);
    ASSERT_TRUE(!shown.isEmpty() || shown.wait(60'000)) << "the bar shows";
    EXPECT_TRUE(waitUntil(table, SIGNAL(contentYChanged()), [&] { return table->property("contentY").toReal() > before; }));
    EXPECT_TRUE(waitUntil(bar, SIGNAL(shownChanged()), [&] { return !bar->property("shown").toBool(); }));

    // A click on a sortable header asks for its order; Duration orders nothing. No header shows a
    // sort mark: the order is the screen's setting, not the table's.
    QSignalSpy asked{model, SIGNAL(sortRequested(QString))};
    for (const int column : {int(Column::Artists), int(Column::DateAdded), int(Column::Duration)})
        click(headerCell(header, column));
    ASSERT_EQ(asked.count(), 2);
    EXPECT_EQ(asked.at(0).at(0).toString(), QStringLiteral("artists"));
    EXPECT_EQ(asked.at(1).at(0).toString(), QStringLiteral("dateAdded"));
    const QImage after = window->grabWindow();
    for (int column = 0; column <= last; ++column) {
        QQuickItem* cell = headerCell(header, column);
        ASSERT_TRUE(cell) << column;
        EXPECT_FALSE(findItem(cell, QLatin1String("sortIndicator"))) << column;
        // The marks' headers are blank: nothing is drawn in them but the rule under the row.
        if (column == 0 || column == last) {
            EXPECT_LT(inkRight(after, cell), cell->mapToScene(QPointF{0, 0}).x() + 1) << column;
        }
    }
}

// The sheet of a synced track: its facts at one row pitch, the id first and set as code, nothing that
// acts, and no room left between the last row and Close.
TEST_F(TracksWindowTest, TheDetailSheetShowsATracksFactsAtOnePitchWithTheIdFirst)
{
    openSynced();
    const auto tracks = persistence->store().reads().fetch<model::Track>(model::FetchRequest::of(model::Entity::Track));
    const auto known =
        std::find_if(tracks.begin(), tracks.end(), [](const model::Track& t) { return t.codec && t.container && t.bitrate > 0; });
    ASSERT_NE(known, tracks.end());
    const QString trackId = *known->id;
    root->appState().setShowTrackInfoSheet(*known);
    auto* details = find<QObject>("trackInfoSheet");
    ASSERT_TRUE(details);
    ASSERT_TRUE(waitUntil(details, SIGNAL(openedChanged()), [&] { return details->property("opened").toBool(); }));
    EXPECT_GE(details->property("width").toDouble(), 480);
    auto* content = details->property("contentItem").value<QQuickItem*>();
    const tracks::TrackDetailsFormatter format;
    struct Fact {
        const char* label;
        QString value;
    };
    const Fact facts[] = {
        {"ID", trackId},
        {"Date added", format.date(known->dateAdded).text},
        {"Codec", tracks::TrackDetailsFormatter::format(known->codec).text},
        {"Container", tracks::TrackDetailsFormatter::format(known->container).text},
        {"Bitrate", format.bitrate(known->bitrate).text},
        {"Last synced", format.date(known->lastSynced).text},
    };
    QList<double> tops;
    QQuickItem* lastRow = nullptr;
    for (const Fact& fact : facts) {
        QQuickItem* row = nullptr;
        ASSERT_TRUE(waitFor([&] { return (row = findItem(content, QLatin1String("detail:" + QByteArray{fact.label}))) != nullptr; }))
            << fact.label;
        EXPECT_EQ(findItem(row, QLatin1String("detailValue"))->property("text").toString(), fact.value) << fact.label;
        lastRow = row;
    }
    window->grabWindow(); // lays the rows out
    for (const char* label : {"ID", "Date added", "Codec", "Container", "Bitrate", "Normalization gain", "Last synced"})
        tops << findItem(content, QLatin1String("detail:" + QByteArray{label}))->mapToScene(QPointF{0, 0}).y();
    for (qsizetype i = 1; i < tops.size(); ++i)
        EXPECT_EQ(tops[i] - tops[i - 1], 32) << "one pitch, row " << i;
    QQuickItem* close = findItem(details->property("footer").value<QQuickItem*>(), QLatin1String("closeButton"));
    ASSERT_TRUE(close);
    EXPECT_LE(close->mapToScene(QPointF{0, 0}).y() - lastRow->mapToScene(QPointF{0, lastRow->height()}).y(), 24.0)
        << "no dead space above Close";
    QQuickItem* idRow = findItem(content, QLatin1String("detail:ID"));
    QQuickItem* value = findItem(idRow, QLatin1String("detailValue"));
    EXPECT_TRUE(QFontInfo{value->property("font").value<QFont>()}.fixedPitch()) << "the id is set as code";
    EXPECT_FALSE(findItem(content, QLatin1String("copyIdButton"))) << "the sheet only reads";
    QTest::keyClick(window.data(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil(details, SIGNAL(openedChanged()), [&] { return !details->property("opened").toBool(); }));
}

} // namespace
