/*
 * Tests the table model of a playlist against a SQLite store holding six entries, one of which has
 * lost its track. The fixture writes the playlist, deletes that track, and hands the model first
 * the playlist id and then the persistence, which starts the first read. The tests then check
 * cells, the now-playing marker, activation and header clicks. Much turns on the difference
 * between a table row and a position among the rows that have a track.
 */
#include "TrackListFixture.h"
#include "Sorvel/tracks/PlaylistItemsTableModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <SQLiteCpp/Database.h>

using namespace sorvel;
using namespace sorvel::tracks;
using namespace sorvel::tracks::testing;

namespace {

// Loads the model before each test, with row 1 as the entry without a track and rows 0 and 2
// showing the same track.
class PlaylistItemsTableModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // River, Carey, River again, Down to You, Amelia, Gigue; then Carey's track goes from the store.
        std::vector<model::PlaylistEntryUpsert> entries;
        int entry = 0;
        // Entry ids run from e0 to e5 and are unique even though track 1 comes twice, so the two
        // listings remain separate rows.
        for (int track : {1, 2, 1, 4, 3, 0x35})
            entries.push_back({QStringLiteral("e%1").arg(entry++), hexId(track)});
        fixture.store().syncWrites().replacePlaylist(
            {QStringLiteral("p1"), QStringLiteral("Mix"), QStringLiteral("mix"), {}, {}, at()}, entries, at());
        // Deletes the track behind the playlist's back with plain SQL. The entry stays, which
        // gives the trackless row the tests rely on.
        fixture.store().database().exec("DELETE FROM tracks WHERE id = '" + hexId(2).toStdString() + "'");
        model.setCoalesceInterval(0);
        tester = std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setPlaylistId(QStringLiteral("p1"));
        // The spy has to exist before the persistence is set; a refresh emitted earlier than the
        // spy would be missed and the wait would time out.
        QSignalSpy refreshed{&model, &PlaylistItemsTableModel::rowsRefreshed};
        model.setPersistence(fixture.persistence.get());
        ASSERT_TRUE(refreshed.wait(30'000));
    }
    QString cell(int row, int column) const { return model.index(row, column).data().toString(); }
    QString marker(int row) const
    {
        return model.index(row, PlaylistItemsTableModel::Marker).data(TrackTableModel::MarkerRole).toString();
    }

    // Members are destroyed in reverse order: the tester goes before the model it watches, and the
    // model before the store it reads.
    TrackListStore fixture;
    PlaylistItemsTableModel model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(PlaylistItemsTableModelTest, ShowsTheEntriesInSixColumnsAndAnEntryWithoutTrackEmpty)
{
    ASSERT_EQ(model.columnCount(), 6);
    const QStringList headers{"", "Title", "Artists", "Album", "Duration", ""};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]) << c;
    ASSERT_EQ(model.rowCount(), 6);
    // One list per row, one string per column. Row 1 keeps its place but is blank in all six
    // columns, and Amelia shows that a track can also lack artists and length.
    const std::vector<QStringList> expected{
        {"", "River", "Joni", "Blue", "1:05", "♥"}, {"", "", "", "", "", ""},
        {"", "River", "Joni", "Blue", "1:05", "♥"}, {"", "Down to You", "Joni, Tom", "Court", "3:05", ""},
        {"", "Amelia", "", "Court", "0:00", ""},    {"", "Suite 3: Gigue", "Bach", "Suites", "1:00", ""}};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(cell(r, c), expected[static_cast<std::size_t>(r)][c]) << r << "," << c;
    EXPECT_EQ(model.trackIdForRow(1), QString{}) << "no menu for a row without track";
    EXPECT_EQ(model.trackIdForRow(3), hexId(4));
}

TEST_F(PlaylistItemsTableModelTest, ATrackListedTwiceMarksItsFirstRow)
{
    // Track 1 sits in rows 0 and 2. The first match becomes the current row, and row 2 must stay
    // unmarked.
    model.setNowPlaying(hexId(1), true);
    EXPECT_EQ(model.currentRow(), 0);
    EXPECT_EQ(marker(0), QStringLiteral("playing"));
    EXPECT_EQ(marker(2), QString{});
    model.setNowPlaying(hexId(1), false);
    EXPECT_EQ(marker(0), QStringLiteral("paused"));
    // An id that is in no entry clears the current row, rather than leaving it on the last match.
    model.setNowPlaying(hexId(0x77), true);
    EXPECT_EQ(model.currentRow(), std::nullopt);
}

TEST_F(PlaylistItemsTableModelTest, RowsWithoutTrackDoNotPlayAndTheIndexCountsOnlyRowsWithTracks)
{
    LogCapture log{"PlaylistItemsTable"};
    QSignalSpy activated{&model, &PlaylistItemsTableModel::activated};
    model.activate(1);
    EXPECT_EQ(activated.size(), 0);
    model.activate(4);
    ASSERT_EQ(activated.size(), 1);
    // Track 1 is listed twice, as in the playlist, and the entry without a track is left out: six
    // rows give five ids.
    EXPECT_EQ(activated.at(0).at(0).toStringList(), (QStringList{hexId(1), hexId(1), hexId(4), hexId(3), hexId(0x35)}));
    // Row 4 has one trackless row above it, so its index in the handed-over list is 4 - 1 = 3.
    // Passing the row itself would start Gigue instead.
    EXPECT_EQ(activated.at(0).at(1).toInt(), 3) << "Amelia is the fourth entry with a track";
    EXPECT_EQ(log.count("didActivate row=1"), 1) << "logged before any check";
    EXPECT_EQ(log.count("didActivate row=4"), 1);
}

TEST_F(PlaylistItemsTableModelTest, HeaderClicksAreLoggedAndOnlyTheTextColumnsAskForAnOrder)
{
    LogCapture log{"PlaylistItemsTable"};
    QSignalSpy sort{&model, &PlaylistItemsTableModel::sortRequested};
    for (int c = 0; c < 6; ++c)
        model.headerClicked(c);
    QStringList asked;
    for (const auto& args : sort)
        asked << args.at(0).toString();
    // Six clicks give three requests: the first and last columns and the duration are logged but
    // ask for nothing.
    EXPECT_EQ(asked, (QStringList{"title", "artists", "album"}));
    EXPECT_EQ(log.count("update sort order, column="), 6);
    EXPECT_EQ(log.count("update sort order, column=duration"), 1);
}

TEST_F(PlaylistItemsTableModelTest, AnEmptyPlaylistHasNoRows)
{
    // Created before the id changes, so it sees the refresh to no rows and not the one SetUp
    // waited for.
    QSignalSpy refreshed{&model, &PlaylistItemsTableModel::rowsRefreshed};
    model.setPlaylistId(QStringLiteral("none"));
    ASSERT_TRUE(refreshed.wait(30'000));
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
