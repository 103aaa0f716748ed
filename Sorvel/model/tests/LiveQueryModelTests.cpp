// Live lists: windowed reads over a real store, and refresh after writes from other threads.

#include "StoreFixture.h"

#include "Sorvel/model/LiveQueryModel.h"
#include "Sorvel/model/SorvelQuery.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <thread>

using namespace sorvel::model;
using namespace sorvel::model::testing;

namespace {

// Fills a store with 250 tracks and checks what a list model on that store reads, counts and
// signals, while writes come from the test's own connection or from a second thread. The fixture
// builds library, album and tracks and flushes their change notice; songs() then makes a model
// sorted by index number. A typical test creates the model, attaches its signal spies, writes, and
// waits on a spy, because a refresh is delivered through the event loop. Spies therefore have to
// be attached before the write they watch. The last test uses no model and compares the store's
// count with its fetch.
constexpr int kNameRole = Qt::UserRole + 1;

class LiveModel : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // All rows of the set-up are stamped at(1), so a later sync stamped at(2) can tell the
        // rows it wrote again from those it did not.
        store().syncWrites().upsertLibraries({{QStringLiteral("lib"), QStringLiteral("Music")}}, at(1));
        store().syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("al"), QStringLiteral("Album"))}, at(1));
        // Gives tracks t00000 to t00249 with index numbers 0 to 249, so row n of a list sorted by
        // index number holds track n. The row checks in the tests rest on this.
        addTracks(store(), 0, 250);
        persistence->flushChanges(); // the set-up's own writes are old news to the models below
    }

    // Takes the connection as a parameter so that a writer thread can pass its own instead of
    // sharing store(). The whole range goes in as a single page.
    static void addTracks(Store& connection, int from, int count)
    {
        std::vector<TrackUpsert> page;
        // The number is padded with zeros to five places, so 7 becomes t00007, and it also serves
        // as the track's index number.
        for (int i = from; i < from + count; ++i)
            page.push_back(trackItem(QStringLiteral("t%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("al"), 1, i));
        connection.syncWrites().upsertTracks(QStringLiteral("lib"), page, at(1));
    }

    // Each call builds a new request and a new model, so a second call after a write serves as an
    // independent fresh read to compare with.
    std::unique_ptr<RecordListModel<Track>> songs()
    {
        auto request = SorvelQuery{store()}.libraryScopedFetchRequest(Entity::Track, {}, QStringLiteral("track.index_number"));
        return std::make_unique<RecordListModel<Track>>(*persistence, request, QHash<int, QByteArray>{{kNameRole, "name"}},
                                                        [](const Track& t, int role) -> QVariant {
                                                            // Both roles give the same name; any other role gets
                                                            // an invalid QVariant, which Qt takes as no data.
                                                            if (role == kNameRole || role == Qt::DisplayRole)
                                                                return t.displayName();
                                                            return {};
                                                        });
    }
};

TEST_F(LiveModel, ReadsRowsWindowByWindow)
{
    auto model = songs();
    // In Fatal mode the tester ends the run at the first breach of the model rules. It stays
    // connected, so it also checks the signals that the model sends later in the test.
    QAbstractItemModelTester tester{model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    ASSERT_EQ(model->rowCount(), 250);
    // The two ends are read before the middle, so the rows cannot be served by reading forward
    // only.
    EXPECT_EQ(model->data(model->index(0), kNameRole).toString(), QStringLiteral("Track t00000"));
    EXPECT_EQ(model->data(model->index(249), kNameRole).toString(), QStringLiteral("Track t00249"));
    EXPECT_EQ(model->data(model->index(123), kNameRole).toString(), QStringLiteral("Track t00123"));
    EXPECT_EQ(model->record(101)->id, QStringLiteral("t00101"));
    // Row 250 is one past the end and must give an empty result.
    EXPECT_FALSE(model->record(250));
    EXPECT_EQ(model->roleNames().value(kNameRole), QByteArray{"name"});
}

TEST_F(LiveModel, ShowsAWriteOfAnotherThreadWithoutBeingAsked)
{
    auto model = songs();
    QAbstractItemModelTester tester{model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    // Attached before the writer starts, so no count change can slip by unseen.
    QSignalSpy counted{model.get(), &LiveQueryModel::countChanged};

    std::thread writer{[this] {
        auto connection = persistence->openConnection(); // the writer's own connection
        addTracks(*connection, 250, 50);
    }};
    writer.join();

    // wait() reports only signals that arrive while it runs. Joining the writer first is fine
    // because the model's refresh needs the event loop that wait() spins. The minute is an upper
    // bound; it returns on the first signal.
    ASSERT_TRUE(counted.wait(60'000));
    EXPECT_EQ(model->rowCount(), 300);
    EXPECT_EQ(model->data(model->index(299), kNameRole).toString(), QStringLiteral("Track t00299"));
}

TEST_F(LiveModel, AChangedRowIsReadAgain)
{
    auto model = songs();
    QAbstractItemModelTester tester{model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    // Reading the row first makes the model hand out the old name, so the read after the change
    // proves that a row already loaded is replaced.
    EXPECT_EQ(model->data(model->index(5), kNameRole).toString(), QStringLiteral("Track t00005"));
    QSignalSpy changed{model.get(), &QAbstractItemModel::dataChanged};
    // Id, album, disc and number stay as they were, so the row keeps its place and only its
    // content differs.
    auto renamed = trackItem(QStringLiteral("t00005"), QStringLiteral("al"), 1, 5);
    renamed.name = QStringLiteral("Renamed");
    store().syncWrites().upsertTracks(QStringLiteral("lib"), {renamed}, at(2));
    ASSERT_TRUE(changed.wait(60'000));
    EXPECT_EQ(model->data(model->index(5), kNameRole).toString(), QStringLiteral("Renamed"));
}

TEST_F(LiveModel, SignOutEmptiesEveryList)
{
    auto model = songs();
    QAbstractItemModelTester tester{model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    // Deleting everything must arrive as a model reset, after which the list is empty.
    QSignalSpy reset{model.get(), &QAbstractItemModel::modelReset};
    persistence->deleteAll();
    ASSERT_TRUE(reset.wait(60'000));
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(LiveModel, WritesToOtherTablesLeaveTheListAlone)
{
    auto model = songs();
    QSignalSpy changed{model.get(), &QAbstractItemModel::dataChanged};
    QSignalSpy announced{persistence.get(), &PersistenceManager::tablesChanged};
    store().localEdits().addAlternateServer(QUrl{QStringLiteral("https://x.example")});
    // Waiting for the store's announcement gives the zero below its meaning: without it the count
    // would be checked before the model could have heard of the write.
    ASSERT_TRUE(announced.wait(60'000));
    EXPECT_EQ(changed.count(), 0);
}

} // namespace

namespace {

TEST_F(LiveModel, ABurstOfCommitsIsAnnouncedOnce)
{
    QSignalSpy announced{persistence.get(), &PersistenceManager::tablesChanged};
    // The flag alternates, so no two writes in a row store the same value. No event loop runs
    // between the commits, which lets them gather into one announcement.
    for (int i = 0; i < 50; ++i)
        store().localEdits().setIgnored(QStringLiteral("t00001"), i % 2 == 0);
    store().localEdits().addAlternateServer(QUrl{QStringLiteral("https://x.example")});
    ASSERT_TRUE(announced.wait(60'000));
    // Runs the event loop once more, so a second announcement already in the queue would be
    // delivered and counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(announced.count(), 1);
    // The single change has to name the tables of all the gathered commits, the track edits as
    // well as the server.
    const auto change = announced.at(0).at(0).value<StoreChange>();
    EXPECT_TRUE(change.tables.contains(QStringLiteral("tracks")));
    EXPECT_TRUE(change.tables.contains(QStringLiteral("alternate_servers")));
    EXPECT_FALSE(change.reset);
}

} // namespace

namespace {

// A background sync under a view: rows come, go, move and change while the view looks at the middle of
// the list with a row selected. The model must follow with row changes only, keep the selection on its
// track, and end equal to a fresh read.
TEST_F(LiveModel, ABackgroundSyncAppliesRowChangesAndKeepsTheSelection)
{
    auto model = songs();
    QAbstractItemModelTester tester{model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy refreshed{model.get(), &LiveQueryModel::refreshed};
    // Passes straight through if the signal has already come, and otherwise waits for it. This
    // keeps the first load apart from the refresh under test.
    while (refreshed.isEmpty()) // the keys of the first load
        ASSERT_TRUE(refreshed.wait(60'000));

    // The view shows rows 120 to 130 with row 125 selected and current; the top rows were seen too.
    for (int row = 120; row <= 130; ++row)
        model->data(model->index(row), kNameRole);
    for (int row = 0; row <= 10; ++row)
        model->data(model->index(row), kNameRole);
    // A persistent index stands in for the view's selection. Qt shifts it on inserts and removals,
    // but across a layout change it follows its row only if the model updates it.
    const QPersistentModelIndex selected{model->index(125)};
    ASSERT_EQ(selected.data(kNameRole).toString(), QStringLiteral("Track t00125"));

    QSignalSpy resets{model.get(), &QAbstractItemModel::modelReset};
    QSignalSpy inserted{model.get(), &QAbstractItemModel::rowsInserted};
    QSignalSpy removed{model.get(), &QAbstractItemModel::rowsRemoved};
    // Moves are expected as a layout change, not as rowsMoved.
    QSignalSpy moved{model.get(), &QAbstractItemModel::layoutChanged};
    // Whoever hears of new rows can read them at once (the sidebar rebuilds right there).
    QStringList seenOnInsert;
    // Sender and receiver live in the same thread, so this runs inside the signal itself and the
    // new rows must be readable at that moment.
    QObject::connect(model.get(), &QAbstractItemModel::rowsInserted, model.get(), [&](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row)
            seenOnInsert.append(model->data(model->index(row), kNameRole).toString());
    });
    refreshed.clear();

    std::thread sync{[this] {
        auto connection = persistence->openConnection();
        std::vector<TrackUpsert> page;
        // Numbers -5 to -1 are new tracks that sort above track 0, while 10 to 19 are left out of
        // the page.
        for (int i = -5; i < 250; ++i) {
            if (i >= 10 && i < 20)
                continue; // gone from the server
            auto t = trackItem(QStringLiteral("t%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("al"), 1, i);
            // An index number of -10 sorts even before the new -5, which puts t00200 in row 0.
            if (i == 200)
                t.indexNumber = -10; // moved to the top
            if (i == 126)
                t.name = QStringLiteral("Renamed"); // changed in place
            page.push_back(t);
        }
        connection->syncWrites().upsertTracks(QStringLiteral("lib"), page, at(2));
        // Removes the tracks still stamped at(1), which are t00010 to t00019. It must follow the
        // upsert: run first, it would find the old stamp on the whole list.
        connection->syncWrites().pruneRecords(Entity::Track, at(2));
    }};
    sync.join();

    // Wait until the model holds what a fresh read holds.
    auto fresh = songs();
    const auto names = [](const LiveQueryModel& m) {
        QStringList out;
        for (int row = 0; row < m.rowCount(); ++row)
            out.append(m.data(m.index(row), kNameRole).toString());
        return out;
    };
    // Taken after the view's own reads and before the refresh is handled, so the comparison below
    // covers just the refresh.
    const int readsBefore = model->foregroundReads();
    // The upsert and the prune are two commits, so the model may pass through 255 rows before it
    // reaches 250 + 5 - 10 = 245. One signal is therefore not proof of the end state.
    while (model->rowCount() != fresh->rowCount() || model->refreshing())
        ASSERT_TRUE(refreshed.wait(60'000));

    EXPECT_EQ(resets.count(), 0);
    EXPECT_GT(inserted.count(), 0);
    EXPECT_GT(removed.count(), 0);
    EXPECT_GT(moved.count(), 0);
    // The selection followed its track, and its rows were read off the GUI thread.
    ASSERT_TRUE(selected.isValid());
    EXPECT_EQ(selected.data(kNameRole).toString(), QStringLiteral("Track t00125"));
    EXPECT_EQ(model->data(model->index(selected.row() + 1), kNameRole).toString(), QStringLiteral("Renamed"));
    // Has to come before names(*model), which reads the whole list and could raise the counter
    // itself.
    EXPECT_EQ(model->foregroundReads(), readsBefore);
    EXPECT_EQ(selected.row(), 125 + 5 + 1 - 10); // five new and one moved above it, ten gone
    EXPECT_EQ(names(*model), names(*fresh));
    EXPECT_EQ(seenOnInsert, (QStringList{"Track t-0005", "Track t-0004", "Track t-0003", "Track t-0002", "Track t-0001"}));
    EXPECT_EQ(model->record(0)->id, QStringLiteral("t00200"));
}

TEST_F(LiveModel, ALimitedRequestEndsInsideItsLastWindow)
{
    auto request = SorvelQuery{store()}.libraryScopedFetchRequest(Entity::Track, {}, QStringLiteral("track.index_number"));
    // The store also holds a track t00150, so the empty record(150) below shows that the limit
    // ends the list, not a lack of data.
    request.limit = 150;
    RecordListModel<Track> model{*persistence, request, {{kNameRole, "name"}}, [](const Track& t, int role) -> QVariant {
                                     return role == kNameRole ? QVariant{t.displayName()} : QVariant{};
                                 }};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    EXPECT_EQ(model.rowCount(), 150);
    EXPECT_EQ(model.record(149)->id, QStringLiteral("t00149"));
    EXPECT_FALSE(model.record(150));
}

} // namespace

// The count a list starts with is the number of rows its request fetches, whatever its offset and limit,
// with and without a condition on the joined rows.
TEST_F(LiveModel, CountFetchedAgreesWithTheRowsFetched)
{
    struct Case {
        qint64 offset;
        // No value means no limit, which is not the same as a limit of 0.
        std::optional<qint64> limit;
        bool joinedCondition;
    };
    // With 250 tracks, offset 240 and limit 32 leave only 10 rows to fetch, offset 250 starts
    // exactly at the end and 300 beyond it, and limit 400 exceeds the whole list.
    const Case cases[] = {
        {0, std::nullopt, false},  {0, 1, false},    {0, 32, false},  {0, 250, false},
        {0, 400, false},           {240, 32, false}, {250, 5, false}, {300, 5, false},
        {10, std::nullopt, false}, {0, 0, false},    {0, 32, true},   {240, 32, true},
        {0, std::nullopt, true},
    };
    for (const Case& c : cases) {
        auto request = SorvelQuery{store()}.libraryScopedFetchRequest(Entity::Track, {}, QStringLiteral("track.index_number"));
        // All tracks belong to the album named here, so the condition drops no row; it only makes
        // the count depend on the joined album.
        if (c.joinedCondition)
            request.predicate = allOf({request.predicate, Predicate{QStringLiteral("album.name = ?"), {QStringLiteral("Album")}}});
        request.offset = c.offset;
        request.limit = c.limit;
        // The expected number comes from the rows really fetched, so the cases carry no figures of
        // their own.
        const auto fetched = static_cast<qint64>(store().reads().fetch<Track>(request).size());
        EXPECT_EQ(store().reads().countFetched(request), fetched)
            << "offset " << c.offset << " limit " << c.limit.value_or(-1) << " joined " << c.joinedCondition;
    }
}
