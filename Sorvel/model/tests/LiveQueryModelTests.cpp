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

constexpr int kNameRole = Qt::UserRole + 1;

class LiveModel : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        store().upsertLibraries({{QStringLiteral("lib"), QStringLiteral("Music")}}, at(1));
        store().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("al"), QStringLiteral("Album"))}, at(1));
        addTracks(store(), 0, 250);
        persistence->flushChanges();   // the set-up's own writes are old news to the models below
    }

    static void addTracks(Store& connection, int from, int count)
    {
        std::vector<TrackUpsert> page;
        for (int i = from; i < from + count; ++i)
            page.push_back(trackItem(QStringLiteral("t%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("al"), 1, i));
        connection.upsertTracks(QStringLiteral("lib"), page, at(1));
    }

    std::unique_ptr<RecordListModel<Track>> songs()
    {
        auto request = SorvelQuery{store()}.libraryScopedFetchRequest(Entity::Track, {}, QStringLiteral("track.index_number"));
        return std::make_unique<RecordListModel<Track>>(
            *persistence, request, QHash<int, QByteArray>{{kNameRole, "name"}},
            [](const Track& t, int role) -> QVariant {
                if (role == kNameRole || role == Qt::DisplayRole)
                    return t.displayName();
                return {};
            });
    }
};

TEST_F(LiveModel, ReadsRowsWindowByWindow)
{
    auto model = songs();
    QAbstractItemModelTester tester{model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    ASSERT_EQ(model->rowCount(), 250);
    EXPECT_EQ(model->data(model->index(0), kNameRole).toString(), QStringLiteral("Track t00000"));
    EXPECT_EQ(model->data(model->index(249), kNameRole).toString(), QStringLiteral("Track t00249"));
    EXPECT_EQ(model->data(model->index(123), kNameRole).toString(), QStringLiteral("Track t00123"));
    EXPECT_EQ(model->record(101)->id, QStringLiteral("t00101"));
    EXPECT_FALSE(model->record(250));
    EXPECT_EQ(model->roleNames().value(kNameRole), QByteArray{"name"});
}

TEST_F(LiveModel, ShowsAWriteOfAnotherThreadWithoutBeingAsked)
{
    auto model = songs();
    QAbstractItemModelTester tester{model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy counted{model.get(), &LiveQueryModel::countChanged};

    std::thread writer{[this] {
        auto connection = persistence->openConnection();   // the writer's own connection
        addTracks(*connection, 250, 50);
    }};
    writer.join();

    ASSERT_TRUE(counted.wait(5000));
    EXPECT_EQ(model->rowCount(), 300);
    EXPECT_EQ(model->data(model->index(299), kNameRole).toString(), QStringLiteral("Track t00299"));
}

TEST_F(LiveModel, AChangedRowIsReadAgain)
{
    auto model = songs();
    QAbstractItemModelTester tester{model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    EXPECT_EQ(model->data(model->index(5), kNameRole).toString(), QStringLiteral("Track t00005"));
    QSignalSpy changed{model.get(), &QAbstractItemModel::dataChanged};
    auto renamed = trackItem(QStringLiteral("t00005"), QStringLiteral("al"), 1, 5);
    renamed.name = QStringLiteral("Renamed");
    store().upsertTracks(QStringLiteral("lib"), {renamed}, at(2));
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(model->data(model->index(5), kNameRole).toString(), QStringLiteral("Renamed"));
}

TEST_F(LiveModel, SignOutEmptiesEveryList)
{
    auto model = songs();
    QAbstractItemModelTester tester{model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy reset{model.get(), &QAbstractItemModel::modelReset};
    persistence->deleteAll();
    ASSERT_TRUE(reset.wait(5000));
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(LiveModel, WritesToOtherTablesLeaveTheListAlone)
{
    auto model = songs();
    QSignalSpy changed{model.get(), &QAbstractItemModel::dataChanged};
    QSignalSpy announced{persistence.get(), &PersistenceManager::tablesChanged};
    store().addAlternateServer(QUrl{QStringLiteral("https://x.example")});
    ASSERT_TRUE(announced.wait(5000));
    EXPECT_EQ(changed.count(), 0);
}

} // namespace

namespace {

TEST_F(LiveModel, ABurstOfCommitsIsAnnouncedOnce)
{
    QSignalSpy announced{persistence.get(), &PersistenceManager::tablesChanged};
    for (int i = 0; i < 50; ++i)
        store().setIgnored(QStringLiteral("t00001"), i % 2 == 0);
    store().addAlternateServer(QUrl{QStringLiteral("https://x.example")});
    ASSERT_TRUE(announced.wait(5000));
    QCoreApplication::processEvents();
    ASSERT_EQ(announced.count(), 1);
    const auto change = announced.at(0).at(0).value<StoreChange>();
    EXPECT_TRUE(change.tables.contains(QStringLiteral("tracks")));
    EXPECT_TRUE(change.tables.contains(QStringLiteral("alternate_servers")));
    EXPECT_FALSE(change.reset);
}

} // namespace
