/*
 * Runs a songs table model over a small store and checks what its rows, roles and signals give
 * back. Reads are asynchronous: a test writes to the store, flushChanges announces the write, the
 * model reads again, and rowsRefreshed marks the moment when the new rows can be compared. A model
 * tester stays attached throughout, so a wrong insert, remove or reset signal ends the run even in
 * a test about something else. The tests build on five songs, in title order Untitled, Amelia,
 * Carey, Down to You and River, with the ids 5, 3, 2, 4 and 1.
 */
#include "testing/model/SongsFixture.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/model/StoreSql.h"
#include "Sorvel/tracks/SongsTableModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>

#include <SQLiteCpp/Statement.h>

using namespace sorvel;
using namespace sorvel::tracks;
using namespace sorvel::tracks::testing;

namespace {

class SongsTableModelTest : public ::testing::Test {
protected:
    // The tester is attached before the persistence is set, so it watches the first load as well.
    // The closing wait leaves the five songs in the model before a test body starts.
    void SetUp() override
    {
        model.setCoalesceInterval(0);
        // Fatal mode stops the process at the first broken rule of the item model contract instead
        // of logging it and going on.
        tester = std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setPersistence(fixture.persistence.get());
        waitForRead();
    }
    /// Waits until the model applied its next read.
    void waitForRead()
    {
        // The spy sees only what is emitted from here on. A caller must start the read and come
        // here without running the event loop in between, or the signal is missed and the wait
        // times out.
        QSignalSpy refreshed{&model, &SongsTableModel::rowsRefreshed};
        ASSERT_TRUE(refreshed.wait(30'000));
    }
    /// Delivers the store's announcement of a write and waits for the rows read after it.
    void changeAndWait()
    {
        // wait() counts only signals that come while it runs, so the rows have to arrive through
        // the event loop, after flushChanges has returned.
        QSignalSpy refreshed{&model, &SongsTableModel::rowsRefreshed};
        fixture.persistence->flushChanges();
        ASSERT_TRUE(refreshed.wait(30'000));
    }
    // Reads the display text, so fallbacks are included: the song without a name comes out as
    // "Untitled", not as an empty string.
    QStringList titles() const
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.index(r, SongsTableModel::Title).data().toString();
        return out;
    }
    QString cell(int row, int column) const { return model.index(row, column).data().toString(); }
    // Asks for MarkerRole instead of the display text. The tests expect "playing", "paused" or an
    // empty string from it.
    QString marker(int row) const { return model.index(row, SongsTableModel::Marker).data(TrackTableModel::MarkerRole).toString(); }

    // The order of these members matters at the end of a test: the tester is destroyed first, then
    // the model it watches, then the store the model reads from.
    SongsStore fixture;
    SongsTableModel model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(SongsTableModelTest, ShowsTheEnabledLibrariesSongsInSevenColumnsWithTheirFallbacks)
{
    ASSERT_EQ(model.columnCount(), 7);
    const QStringList headers{"", "Title", "Artists", "Album", "Duration", "Date added", ""};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]) << c;

    // By sort name; a track without a name sorts first (no sort name) and reads "Untitled".
    ASSERT_EQ(titles(), (QStringList{"Untitled", "Amelia", "Carey", "Down to You", "River"}));
    const QLocale locale;
    // The expected date goes through local time and the default locale's short format, so the
    // comparison does not depend on the time zone or date style of the machine.
    const auto date = [&](int day) { return locale.toString(at(day).toLocalTime().date(), QLocale::ShortFormat); };
    struct Row {
        int row;
        QString artists, album, duration, added, favourite;
    };
    // Row 1 covers the empty cells: artists and date are blank while the duration still reads
    // 0:00. In row 2 the minutes run past 59 because no hours are split off.
    const Row expected[] = {
        {0, "Nobody", "Untitled album", "0:30", date(4), ""},
        {1, "", "Court", "0:00", "", ""},
        {2, "Joni", "Blue", "65:00", date(1), ""},
        {3, "Joni, Tom", "Court", "3:05", date(2), ""},
        {4, "Joni", "Blue", "1:05", date(3), QStringLiteral("♥")},
    };
    for (const Row& r : expected) {
        EXPECT_EQ(cell(r.row, SongsTableModel::Artists), r.artists) << r.row;
        EXPECT_EQ(cell(r.row, SongsTableModel::Album), r.album) << r.row;
        EXPECT_EQ(cell(r.row, SongsTableModel::Duration), r.duration) << r.row;
        EXPECT_EQ(cell(r.row, SongsTableModel::DateAdded), r.added) << r.row;
        EXPECT_EQ(cell(r.row, SongsTableModel::Favorite), r.favourite) << r.row;
        EXPECT_EQ(cell(r.row, SongsTableModel::Marker), QString{}) << r.row;
    }
    EXPECT_TRUE(model.index(4, SongsTableModel::Favorite).data(TrackTableModel::SecondaryRole).toBool());
    // River has id 1 and sits in the last row, 4. Row 5 is one past the end and row -1 one before
    // the start; both give an empty id.
    EXPECT_EQ(model.trackIdForRow(4), hexId(1));
    EXPECT_EQ(model.trackIdForRow(5), QString{});
    EXPECT_EQ(model.trackIdForRow(-1), QString{});
}

TEST_F(SongsTableModelTest, FormatsDurationsAsPaddedMinutesAndSeconds)
{
    // 65 is 1 * 60 + 5, and the 5 is padded to 05. 3900 is 65 * 60, so it stays 65:00. A negative
    // length reads as zero.
    const std::pair<qint64, const char*> cases[] = {{0, "0:00"}, {65, "1:05"}, {185, "3:05"}, {3900, "65:00"}, {-5, "0:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(SongsTableModel::formatDuration(seconds), QString::fromLatin1(text)) << seconds;
}

TEST_F(SongsTableModelTest, SortColumnsOrderTheRowsAndAnEqualRequestRunsNoQuery)
{
    struct Case {
        const char* column;
        QStringList titles;
    };
    // The loop has to end on title, because the request after it repeats that column. By date the
    // newest comes first and a song without a date last: days 4, 3, 2, 1, then Amelia.
    const Case cases[] = {
        {"album", {"Untitled", "River", "Carey", "Amelia", "Down to You"}},
        {"artists", {"Untitled", "Amelia", "Down to You", "River", "Carey"}},
        {"dateAdded", {"Untitled", "River", "Down to You", "Carey", "Amelia"}},
        {"title", {"Untitled", "Amelia", "Carey", "Down to You", "River"}},
    };
    for (const Case& c : cases) {
        model.setSortColumn(QString::fromLatin1(c.column));
        waitForRead();
        EXPECT_EQ(titles(), c.titles) << c.column;
    }
    // Comparing the counter shows at once that no query was started; waiting for a signal that
    // must not come would only cost time.
    const int started = model.queriesStarted();
    model.setSortColumn(QStringLiteral("title"));
    EXPECT_EQ(model.queriesStarted(), started);
}

// Asks SQLite how it would run each query instead of running it. The plan must name the expected
// index and must not mention a TEMP B-TREE, which is how SQLite reports that it sorts the rows
// itself.
TEST_F(SongsTableModelTest, EveryStoredOrderWalksItsIndexWithoutSortingTheRows)
{
    // A window of 100,000 songs stays cheap only while its order is read off an index as it stands.
    struct Case {
        model::SortOrder order;
        const char* index;
    };
    const Case cases[] = {
        {model::SortOrder::AlbumName, "tracks_album_sort"},      {model::SortOrder::AlbumArtist, "tracks_album_artist_order"},
        {model::SortOrder::ReleaseYear, "tracks_release_order"}, {model::SortOrder::DateAdded, "tracks_date_added_order"},
        {model::SortOrder::PlayCount, "tracks_play_count"},      {model::SortOrder::SortName, "tracks_name_locale"},
    };
    model::Store& store = fixture.store();
    // The scope is the filter on the libraries. Its SQL goes into the query text, while its
    // arguments are bound to the statement afterwards, in the order of the list.
    const model::Predicate scope = model::SorvelQuery::scope(QStringLiteral("track"), model::SorvelQuery{store}.libraryIds());
    for (const Case& c : cases) {
        // The order has to come off the index with a limit of one window and with a limit of 0, so
        // both forms are planned.
        for (const int limit : {SongsTableModel::kFirstWindow, 0}) {
            const QString query = model::SongsQuery::rowsQuery(scope.sql, model::SongsQuery::orderByFor(c.order, false), false, limit);
            SQLite::Statement plan{store.database(), "EXPLAIN QUERY PLAN " + query.toStdString()};
            // SQLite numbers statement parameters from 1, not from 0.
            int index = 1;
            for (const QVariant& argument : scope.arguments)
                model::sql::bindVariant(plan, index++, argument);
            // Column 3 of a plan row is its readable detail. A scan and a sort are reported in
            // separate rows, so the details are joined before they are searched.
            std::string steps;
            while (plan.executeStep())
                steps += plan.getColumn(3).getString() + "\n";
            // SCAN means that the index is walked in its own order; a lookup by key would read
            // SEARCH and fail this check.
            const std::string walked = std::string{"SCAN track USING INDEX "} + c.index;
            EXPECT_NE(steps.find(walked), std::string::npos) << model::toRaw(c.order).toStdString() << "\n" << steps;
            EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << model::toRaw(c.order).toStdString() << "\n" << steps;
        }
    }

    // The title order as the table shows it: no title first, then the titles as the locale orders them.
    model.setSortOrder(model::toRaw(model::SortOrder::SortName));
    waitForRead();
    // The first read after a new order may bring no more than the first window. While the model
    // does not call itself loaded, one more read is due.
    if (!model.isLoaded())
        waitForRead();
    EXPECT_EQ(titles(), (QStringList{"Untitled", "Amelia", "Carey", "Down to You", "River"}));
}

TEST_F(SongsTableModelTest, HeaderClicksAskForTheSortableColumnsOnly)
{
    QSignalSpy asked{&model, &SongsTableModel::sortRequested};
    // A null id stands for a column whose click must emit nothing: Marker, Duration and Favorite.
    const std::pair<int, const char*> cases[] = {{SongsTableModel::Marker, nullptr},    {SongsTableModel::Title, "title"},
                                                 {SongsTableModel::Artists, "artists"}, {SongsTableModel::Album, "album"},
                                                 {SongsTableModel::Duration, nullptr},  {SongsTableModel::DateAdded, "dateAdded"},
                                                 {SongsTableModel::Favorite, nullptr}};
    for (const auto& [column, id] : cases) {
        // Cleared for each column, so the size below is the count for one click, 1 or 0.
        asked.clear();
        model.headerClicked(column);
        if (id) {
            ASSERT_EQ(asked.size(), 1) << column;
            EXPECT_EQ(asked.at(0).at(0).toString(), QString::fromLatin1(id));
        } else {
            EXPECT_EQ(asked.size(), 0) << column;
        }
    }
}

TEST_F(SongsTableModelTest, StoreChangesArriveAsADiffThatKeepsTheOtherRows)
{
    QSignalSpy resets{&model, &QAbstractItemModel::modelReset};
    QSignalSpy inserted{&model, &QAbstractItemModel::rowsInserted};
    QSignalSpy removed{&model, &QAbstractItemModel::rowsRemoved};
    QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};
    // A persistent index moves along with its row and turns invalid if the row is removed or the
    // model is reset. It therefore shows that River itself was kept, not taken out and put back.
    const QPersistentModelIndex river = model.index(4, SongsTableModel::Title);

    // A new song between Carey and Down to You, and River renamed in place ("River" sorts by "river").
    const QByteArray a1 = hexId(0xa1).toUtf8();
    auto renamed = song(1, "River (live)", "Joni", a1, 65, at(3), true);
    // The sort name is set by hand so that the new title does not move the row. The rename must
    // then show up as dataChanged, without a removal.
    renamed.sortName = QStringLiteral("river");
    // One write holds a new song, id 6, and a changed one, id 1, so a single read has to give both
    // the insertion and the change.
    fixture.store().syncWrites().upsertTracks(QStringLiteral("lib"), {song(6, "Case of You", "Joni", a1, 260, at(5)), renamed}, at());
    changeAndWait();
    EXPECT_EQ(resets.size(), 0);
    ASSERT_EQ(inserted.size(), 1);
    // Argument 1 of rowsInserted is the first new row. Untitled, Amelia and Carey fill rows 0 to
    // 2, so the new song lands at 3.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 3);
    EXPECT_EQ(titles(), (QStringList{"Untitled", "Amelia", "Carey", "Case of You", "Down to You", "River (live)"}));
    ASSERT_TRUE(river.isValid());
    EXPECT_EQ(river.row(), 5);
    // Changes may be announced cell by cell or as ranges, so only a lower bound is checked.
    EXPECT_GE(changed.size(), 1);

    // The other library enabled, then disabled again: its song comes and goes, the rest stay.
    fixture.store().localEdits().setLibraryEnabled(QStringLiteral("off"), true);
    changeAndWait();
    EXPECT_EQ(titles().count(QStringLiteral("Elsewhere")), 1);
    fixture.store().localEdits().setLibraryEnabled(QStringLiteral("off"), false);
    changeAndWait();
    // The spy has been counting since the start of the test, so one removal in total also proves
    // that the upsert and the enabling removed nothing.
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(titles().count(QStringLiteral("Elsewhere")), 0);
    EXPECT_EQ(river.row(), 5);
}

TEST_F(SongsTableModelTest, ANewOrderShowsItsFirstWindowThenAddsTheRestBelowIt)
{
    // More songs than one window, numbered so the two orders differ.
    std::vector<model::TrackUpsert> more;
    // Ids from 100 keep clear of the small ids already in the store. A higher n sorts later by
    // name but is newer by date, so the last song made, n = kFirstWindow + 49, leads the list once
    // it is ordered by date.
    for (int n = 0; n < SongsTableModel::kFirstWindow + 50; ++n) {
        more.push_back(song(100 + n, "Song", "Artist", nullptr, 10, at(n)));
        // The titles are all alike, so the sort name sets the order. Padding to four digits makes
        // text order equal number order: "song 0002" comes before "song 0010".
        more.back().sortName = QStringLiteral("song %1").arg(n, 4, 10, QLatin1Char('0'));
    }
    fixture.store().syncWrites().upsertTracks(QStringLiteral("lib"), more, at());
    changeAndWait();
    const int total = model.rowCount();
    ASSERT_EQ(total, 5 + SongsTableModel::kFirstWindow + 50);

    QSignalSpy resets{&model, &QAbstractItemModel::modelReset};
    QSignalSpy inserted{&model, &QAbstractItemModel::rowsInserted};
    QSignalSpy removed{&model, &QAbstractItemModel::rowsRemoved};
    model.setSortColumn(QStringLiteral("dateAdded")); // newest first
    waitForRead();
    // The first window in the new order, shown as a new list.
    EXPECT_EQ(resets.size(), 1);
    ASSERT_EQ(model.rowCount(), SongsTableModel::kFirstWindow);
    EXPECT_EQ(model.trackIdForRow(0), hexId(100 + SongsTableModel::kFirstWindow + 49));
    const QPersistentModelIndex first = model.index(0, SongsTableModel::Title);

    // Then the rest, below it in one insertion; the rows shown stay where they are.
    waitForRead();
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(removed.size(), 0);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), SongsTableModel::kFirstWindow);
    // First and last row are both inclusive. The block runs from kFirstWindow to total - 1, which
    // is 5 + 50 = 55 rows.
    EXPECT_EQ(inserted.at(0).at(2).toInt(), total - 1);
    EXPECT_EQ(model.rowCount(), total);
    EXPECT_EQ(first.row(), 0);
    EXPECT_TRUE(model.isLoaded());
}

TEST_F(SongsTableModelTest, ChangesWaitWhileUpdatesAreHeld)
{
    model.setHoldUpdates(true);
    fixture.store().syncWrites().upsertTracks(QStringLiteral("lib"), {song(6, "Case of You", "Joni", nullptr, 260, at(5))}, at());
    // changeAndWait cannot be used here: it waits for rows to be applied, and that is what the
    // hold prevents. readFinished tells that the read itself is over.
    QSignalSpy read{&model, &SongsTableModel::readFinished};
    fixture.persistence->flushChanges();
    ASSERT_TRUE(read.wait(30'000)); // read, not applied
    EXPECT_EQ(model.rowCount(), 5);
    // Letting go of the hold applies the waiting rows within the call, so the checks follow
    // without another wait.
    QSignalSpy inserted{&model, &QAbstractItemModel::rowsInserted};
    model.setHoldUpdates(false);
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(model.rowCount(), 6);
}

TEST_F(SongsTableModelTest, ActivationHandsEveryIdInTableOrderAndTheRow)
{
    QSignalSpy activated{&model, &SongsTableModel::activated};
    // The rows just outside 0 to 4 are ignored without a signal.
    for (int row : {-1, 5})
        model.activate(row);
    EXPECT_EQ(activated.size(), 0);
    model.activate(2);
    ASSERT_EQ(activated.size(), 1);
    // The whole table goes out as a list, and the row is the position in it: element 2 is
    // hexId(2), Carey.
    EXPECT_EQ(activated.at(0).at(0).toStringList(), (QStringList{hexId(5), hexId(3), hexId(2), hexId(4), hexId(1)}));
    EXPECT_EQ(activated.at(0).at(1).toInt(), 2);
}

TEST_F(SongsTableModelTest, TheMarkerFollowsThePlayingTrackThroughStatusReordersAndAbsence)
{
    model.setNowPlaying(hexId(2), true); // Carey, row 2
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_EQ(marker(r), r == 2 ? QStringLiteral("playing") : QString{}) << r;
    // The role belongs to the marker column alone; the title cell of the playing row answers with
    // nothing.
    EXPECT_EQ(model.index(2, SongsTableModel::Title).data(TrackTableModel::MarkerRole).toString(), QString{});

    QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};
    model.setNowPlaying(hexId(2), false);
    EXPECT_EQ(marker(2), QStringLiteral("paused"));
    // Only the status changed and the track stayed the same, so one dataChanged has to be enough.
    EXPECT_EQ(changed.size(), 1);

    // A new order puts Carey elsewhere: the marker goes with the track, not with the row.
    model.setSortColumn(QStringLiteral("dateAdded"));
    waitForRead();
    // Newest first, the rows are Untitled, River, Down to You, Carey and Amelia, which moves Carey
    // from row 2 to row 3.
    ASSERT_EQ(model.trackIdForRow(3), hexId(2));
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_EQ(marker(r), r == 3 ? QStringLiteral("paused") : QString{}) << r;
    // currentRow holds nothing when the playing track is not in the table, so it is tested before
    // it is dereferenced.
    ASSERT_TRUE(model.currentRow());
    EXPECT_EQ(*model.currentRow(), 3);

    // A track of the disabled library is off the list: no row is marked.
    model.setNowPlaying(hexId(9), true);
    EXPECT_FALSE(model.currentRow());
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_EQ(marker(r), QString{}) << r;
}

} // namespace
