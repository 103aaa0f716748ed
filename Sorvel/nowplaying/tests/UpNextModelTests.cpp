// The up-next list over a real store synced from the test server: rows follow the coordinator's lists
// by insertions and removals, tracks are read on the reader thread, activation names the item and its
// offset, and the coordinator's checked skip goes to that item.

#include "Sorvel/model/Schema.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/model/StoreChange.h"
#include "Sorvel/nowplaying/UpNextModel.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "testing/playback/PlaybackFixture.h"
#include "testing/playback/ServerLibrary.h"
#include "testing/CapturedLog.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QSignalSpy>

using namespace sorvel;
using nowplaying::UpNextModel;
using player::SorvelPlayerItem;

namespace {

constexpr int kGuardMs = 30'000; // only keeps a broken test from hanging

class UpNextModelTest : public playback::testing::PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        library = std::make_unique<playback::testing::ServerLibrary>(home(), QStringList{"--tracks", "6"});
        ASSERT_TRUE(library->ready());
        ids = library->trackIds();
        ASSERT_GE(ids.size(), 4);
    }

    /// Items of the tracks named by letter: a is the first track, b the second, …
    std::vector<SorvelPlayerItem> items(const char* letters) const
    {
        std::vector<SorvelPlayerItem> out;
        for (const char* c = letters; *c; ++c)
            out.push_back(SorvelPlayerItem{ids[*c - 'a'], std::nullopt});
        return out;
    }
    QString title(char letter) { return library->store().reads().track(ids[letter - 'a'])->displayName(); }

    /// Sets the lists and, when that starts a read, waits for it.
    void setLists(UpNextModel& model, const char* upNext, const char* upcoming)
    {
        QSignalSpy fetched(&model, &UpNextModel::fetched);
        model.setLists(items(upNext), items(upcoming));
        // Earlier reads (the sync's own store change among them) may finish first.
        while (pendingRead(model))
            ASSERT_TRUE(fetched.wait(kGuardMs));
    }
    static bool pendingRead(const UpNextModel& model)
    {
        for (int row = 0; row < model.count(); ++row) {
            if (!model.rowData(row))
                return true;
        }
        return false;
    }
    static std::vector<QString> rowIds(const UpNextModel& model)
    {
        std::vector<QString> out;
        for (int row = 0; row < model.count(); ++row)
            out.push_back(model.itemId(row));
        return out;
    }
    void announceTracksChanged()
    {
        library->persistence().announce(model::StoreChange{{QStringLiteral("tracks")}, false});
        library->persistence().flushChanges();
    }

    std::unique_ptr<playback::testing::ServerLibrary> library;
    QStringList ids;
};

TEST_F(UpNextModelTest, RowsFollowTheListsByInsertionsAndRemovals)
{
    UpNextModel model(library->persistence());
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    using Range = std::pair<int, int>;
    const struct {
        const char* upNext;
        const char* upcoming;
        const char* rows;
        std::vector<Range> inserted, removed;
    } steps[] = {
        {"ab", "c", "abc", {{0, 2}}, {}},     {"ab", "c", "abc", {}, {}}, // unchanged: nothing
        {"b", "c", "bc", {}, {{0, 0}}},                                   // the first item was played
        {"bd", "c", "bdc", {{1, 1}}, {}},                                 // one queued
        {"", "c", "c", {}, {{0, 1}}},         {"", "cad", "cad", {{1, 2}}, {}},
        {"a", "a", "aa", {{0, 1}}, {{0, 2}}}, // the same track twice
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.upNext) + "|" + step.upcoming);
        inserted.clear();
        removed.clear();
        setLists(model, step.upNext, step.upcoming);
        std::vector<QString> expected;
        for (const char* c = step.rows; *c; ++c)
            expected.push_back(ids[*c - 'a']);
        EXPECT_EQ(rowIds(model), expected);
        std::vector<Range> in, out;
        for (const auto& args : inserted)
            in.emplace_back(args[1].toInt(), args[2].toInt());
        for (const auto& args : removed)
            out.emplace_back(args[1].toInt(), args[2].toInt());
        EXPECT_EQ(in, step.inserted);
        EXPECT_EQ(out, step.removed);
        for (int row = 0; row < model.count(); ++row) {
            const QModelIndex index = model.index(row);
            EXPECT_TRUE(model.data(index, UpNextModel::HasTrackRole).toBool()) << row;
            EXPECT_EQ(model.data(index, UpNextModel::TitleRole).toString(), title(step.rows[row])) << row;
            EXPECT_FALSE(model.data(index, UpNextModel::DurationTextRole).toString().isEmpty());
        }
    }
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(UpNextModelTest, ActivationNamesTheRowsItemAndItsOffset)
{
    UpNextModel model(library->persistence());
    setLists(model, "ab", "c");
    std::vector<std::pair<QString, int>> activated;
    QObject::connect(&model, &UpNextModel::activated, [&](const QString& id, int offset) { activated.emplace_back(id, offset); });
    for (int row : {2, 0, 3, -1})
        model.activate(row);
    EXPECT_EQ(activated, (std::vector<std::pair<QString, int>>{{ids[2], 3}, {ids[0], 1}}));
}

// Clear empties only the explicitly queued items; a removal names the row's item, and one asked for a row
// that has since moved on to another item asks for nothing.
TEST_F(UpNextModelTest, ClearAndRemovalAskOnlyForWhatTheRowsStillShow)
{
    UpNextModel model(library->persistence());
    QSignalSpy clears(&model, &UpNextModel::clearRequested);
    std::vector<std::pair<int, QString>> removals;
    QObject::connect(&model, &UpNextModel::removeRequested, [&](int row, const QString& id) { removals.emplace_back(row, id); });

    setLists(model, "", "cd");
    EXPECT_FALSE(model.canClear()) << "the list being played is not cleared";
    model.clear();
    EXPECT_EQ(clears.count(), 0);
    setLists(model, "ab", "cd");
    EXPECT_TRUE(model.canClear());
    EXPECT_EQ(model.upNextCount(), 2);
    model.clear();
    EXPECT_EQ(clears.count(), 1);

    const struct {
        int row;
        QString shown;
    } asks[] = {{1, ids[1]}, {2, QString()}, {0, ids[3]}, {4, QString()}, {-1, QString()}};
    for (const auto& ask : asks)
        model.remove(ask.row, ask.shown);
    EXPECT_EQ(removals, (std::vector<std::pair<int, QString>>{{1, ids[1]}, {2, ids[2]}}));
}

// Above the list: the track playing now, as a row shows it, and where its play was started from.
TEST_F(UpNextModelTest, TheCurrentTrackAndItsSourceShowAboveTheList)
{
    UpNextModel model(library->persistence());
    QSignalSpy changes(&model, &UpNextModel::currentChanged);
    EXPECT_FALSE(model.hasCurrent());
    EXPECT_EQ(model.playingFrom(), QString());
    const auto track = library->store().reads().track(ids[0]);
    ASSERT_TRUE(track);
    const struct {
        bool playing;
        QString source, line;
    } cases[] = {
        {true, QStringLiteral("Night Songs"), QStringLiteral("Playing from Night Songs")},
        {true, QString(), QString()}, // a source without a name: no line
        {false, QStringLiteral("Night Songs"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        model.setCurrent(c.playing ? track : std::nullopt, c.source);
        EXPECT_EQ(model.hasCurrent(), c.playing);
        EXPECT_EQ(model.currentTitle(), c.playing ? track->displayName() : QString());
        EXPECT_EQ(model.currentDurationText().isEmpty(), !c.playing);
        EXPECT_EQ(model.playingFrom(), c.line);
    }
    const int seen = changes.count();
    model.setCurrent(std::nullopt, QString());
    EXPECT_EQ(changes.count(), seen) << "the same again changes nothing";
}

TEST_F(UpNextModelTest, TheCheckedSkipGoesToTheItemAtItsOffsetElseToItsNextOccurrence)
{
    const auto upNext = items("ab");
    const auto upcoming = items("ca");
    const struct {
        char item;
        int offset;
        int steps;
    } rows[] = {
        {'c', 3, 3}, {'a', 4, 4}, {'a', 1, 1},  {'c', 1, 3}, // the list moved: its next occurrence
        {'a', 2, 1}, {'a', 0, 1}, {'a', 99, 1}, {'d', 1, 0}, // no longer queued: nothing
    };
    for (const auto& row : rows) {
        EXPECT_EQ(playback::PlaybackManager::skipCount(upNext, upcoming, ids[row.item - 'a'], row.offset), row.steps)
            << row.item << " at " << row.offset;
    }
}

TEST_F(UpNextModelTest, ADeletedTrackLeavesAnEmptyRowAndAFailedReadKeepsTheRows)
{
    UpNextModel model(library->persistence());
    setLists(model, "a", "bc");
    ASSERT_TRUE(model.rowData(1));
    const QString titleOfC = model.rowData(2)->title;

    // The second track goes from the store: its row stays, empty, and still activates.
    {
        SQLite::Database db(library->persistence().path().toStdString(), SQLite::OPEN_READWRITE);
        model::registerFunctions(db); // what the schema's indexes use
        db.exec("PRAGMA foreign_keys = OFF");
        SQLite::Statement remove(db, "DELETE FROM tracks WHERE id = ?");
        remove.bind(1, ids[1].toStdString());
        ASSERT_EQ(remove.exec(), 1);
    }
    QSignalSpy fetched(&model, &UpNextModel::fetched);
    announceTracksChanged();
    while (model.rowData(1))
        ASSERT_TRUE(fetched.wait(kGuardMs));
    EXPECT_EQ(model.count(), 3);
    EXPECT_FALSE(model.data(model.index(1), UpNextModel::HasTrackRole).toBool());
    EXPECT_TRUE(model.rowData(2));
    QSignalSpy activated(&model, &UpNextModel::activated);
    model.activate(1);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.first().at(0).toString(), ids[1]);

    // A read that fails: one line in the log, and the rows stay as they were.
    {
        SQLite::Database db(library->persistence().path().toStdString(), SQLite::OPEN_READWRITE);
        model::registerFunctions(db); // what the schema's indexes use
        db.exec("ALTER TABLE tracks RENAME TO tracks_gone");
    }
    sorvel::testing::CapturedLog log;
    fetched.clear();
    announceTracksChanged();
    const auto failures = [&] { return log.linesStartingWith("UpNextModel", "Failed to load data, error=").size(); };
    while (failures() == 0)
        ASSERT_TRUE(fetched.wait(kGuardMs));
    EXPECT_EQ(failures(), 1u);
    EXPECT_EQ(model.count(), 3);
    ASSERT_TRUE(model.rowData(2));
    EXPECT_EQ(model.rowData(2)->title, titleOfC);
}

TEST(UpNextRowData, TitleAndArtistFallbacks)
{
    const struct {
        const char* name;
        std::optional<QString> title;
        std::optional<QStringList> artistNames;
        QStringList artistRows;
        const char* shownTitle;
        const char* shownArtists;
    } rows[] = {
        {"named", QStringLiteral("Song"), QStringList{"A", "B"}, {}, "Song", "A, B"},
        {"no name, no artist line", std::nullopt, std::nullopt, {}, "Untitled", "Unknown artist"},
        {"an empty artist line stays empty", QStringLiteral("S"), QStringList{}, {}, "S", ""},
        {"linked artists", QStringLiteral("S"), std::nullopt, {"Linked"}, "S", "Linked"},
    };
    for (const auto& row : rows) {
        model::Track track;
        track.rowId = 1;
        track.id = QStringLiteral("t1");
        track.name = row.title;
        track.artistNames = row.artistNames;
        track.artistRowNames = row.artistRows;
        track.durationInSeconds = 3725;
        const auto data = UpNextModel::rowDataOf(track);
        EXPECT_EQ(data.title, QLatin1String(row.shownTitle)) << row.name;
        EXPECT_EQ(data.artists, QLatin1String(row.shownArtists)) << row.name;
        EXPECT_EQ(data.durationText, QStringLiteral("62:05"));
    }
}

} // namespace

namespace {

using UpNextLargeQueueTest = UpNextModelTest;

TEST_F(UpNextLargeQueueTest, AHundredThousandItemQueueReadsOnlyTheRowsNearTheView)
{
    // The store's tracks first, then ids the store does not hold: a read of those rows finds nothing.
    std::vector<SorvelPlayerItem> upcoming;
    for (const QString& id : ids)
        upcoming.push_back(SorvelPlayerItem{id, std::nullopt});
    for (int i = int(upcoming.size()); i < 100'000; ++i)
        upcoming.push_back(SorvelPlayerItem{QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')), std::nullopt});
    UpNextModel model(library->persistence());
    QSignalSpy fetched(&model, &UpNextModel::fetched);
    model.setLists({}, upcoming);
    EXPECT_EQ(model.count(), 100'000);
    while (!model.isRead(0))
        ASSERT_TRUE(fetched.wait(kGuardMs));
    EXPECT_TRUE(model.rowData(0));
    EXPECT_LE(model.readCount(), 41 + UpNextModel::kMargin) << "only the first screen and its margin";
    EXPECT_FALSE(model.isRead(5'000));

    // The view scrolls to the middle: those rows are read, empty; far rows stay unread.
    model.setVisibleRows(50'000, 50'012);
    while (!model.isRead(50'006))
        ASSERT_TRUE(fetched.wait(kGuardMs));
    EXPECT_TRUE(model.isRead(50'000 - UpNextModel::kMargin));
    EXPECT_FALSE(model.rowData(50'006));
    EXPECT_FALSE(model.data(model.index(50'006), UpNextModel::HasTrackRole).toBool());
    EXPECT_FALSE(model.isRead(20'000));
    EXPECT_FALSE(model.isRead(50'012 + UpNextModel::kMargin + 1));

    // A skip removes one row: the rows near the view stay read; only the one that came near is read.
    const int readsBefore = model.readCount();
    upcoming.erase(upcoming.begin());
    model.setLists({}, upcoming);
    EXPECT_EQ(model.count(), 99'999);
    EXPECT_TRUE(model.isRead(50'006));
    const int newlyNear = 50'012 + UpNextModel::kMargin;
    while (!model.isRead(newlyNear))
        ASSERT_TRUE(fetched.wait(kGuardMs));
    EXPECT_EQ(model.readCount(), readsBefore + 1);
}

} // namespace
