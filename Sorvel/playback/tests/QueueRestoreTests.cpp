/*
 * Checks how planQueueRestore turns a saved queue snapshot back into tracks to play, against a
 * store opened from a file in the test's home. The fixture fills that store with six tracks of an
 * enabled library and one of a disabled library, each id being one character repeated 32 times. A
 * test builds a snapshot of such ids, asks for the plan and compares what it holds; ids such as
 * those of 'x' and 'y' have no row.
 */
#include "Sorvel/playback/QueueRestore.h"
#include "testing/playback/PlaybackFixture.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"

using namespace sorvel;
using namespace sorvel::playback;
using namespace sorvel::playback::testing;

namespace {

QString id(char c) { return QString(32, QLatin1Char(c)); }

QStringList idsOf(const std::vector<model::Track>& tracks)
{
    QStringList ids;
    for (const auto& t : tracks)
        ids << *t.id;
    return ids;
}

} // namespace

class QueueRestoreTest : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        persistence = std::make_unique<model::PersistenceManager>(home() + QStringLiteral("/Sorvel.sqlite"));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        store().syncWrites().upsertLibraries({{QStringLiteral("lib"), QStringLiteral("Music"), std::nullopt},
                                              {QStringLiteral("off"), QStringLiteral("Other"), std::nullopt}},
                                             now);
        // Makes 'e' a track that is stored but lies in a disabled library, a case apart from an id
        // with no row at all.
        store().localEdits().setLibraryEnabled(QStringLiteral("off"), false);
        std::vector<model::TrackUpsert> tracks;
        for (char c : {'1', '2', '3', 'b', 'c', 'u'}) {
            model::TrackUpsert t;
            t.id = id(c);
            t.name = QString(c);
            tracks.push_back(t);
        }
        store().syncWrites().upsertTracks(QStringLiteral("lib"), tracks, now);
        model::TrackUpsert elsewhere;
        elsewhere.id = id('e');
        store().syncWrites().upsertTracks(QStringLiteral("off"), {elsewhere}, now);
    }
    // Usable only once SetUp() has made the persistence manager.
    model::Store& store() { return persistence->store(); }
    std::unique_ptr<model::PersistenceManager> persistence;
};

TEST_F(QueueRestoreTest, KeepsTheSavedOrderAndPosition)
{
    model::PlaybackQueueSnapshot snapshot;
    snapshot.history = {id('1'), id('2')};
    snapshot.upcoming = {id('3'), id('b'), id('c')};
    snapshot.upNext = QStringList{id('u')};
    snapshot.currentDuration = std::chrono::milliseconds(83500);

    const auto plan = planQueueRestore(store(), snapshot);
    ASSERT_TRUE(plan);
    EXPECT_EQ(idsOf(plan->items), (QStringList{id('1'), id('2'), id('3'), id('b'), id('c')}));
    EXPECT_EQ(idsOf(plan->upNext), QStringList{id('u')});
    // The two history tracks take places 0 and 1, so the first upcoming track, '3', is the one to
    // start.
    EXPECT_EQ(plan->index, 2);
    EXPECT_DOUBLE_EQ(plan->positionSeconds, 83.5);
}

TEST_F(QueueRestoreTest, MissingTracksMoveTheStartToWhatSurvives)
{
    model::PlaybackQueueSnapshot snapshot;
    // A history track gone, one in a disabled library, and the saved current track gone.
    snapshot.history = {id('1'), id('x'), id('e'), id('2')};
    snapshot.upcoming = {id('y'), id('b'), id('c')};
    snapshot.currentDuration = std::chrono::seconds(40);

    const auto plan = planQueueRestore(store(), snapshot);
    ASSERT_TRUE(plan);
    EXPECT_EQ(idsOf(plan->items), (QStringList{id('1'), id('2'), id('b'), id('c')}));
    EXPECT_EQ(plan->index, 2);                  // the history tracks found, not the ids saved
    EXPECT_DOUBLE_EQ(plan->positionSeconds, 0); // the next track plays from its start
    EXPECT_TRUE(plan->upNext.empty());

    // With no track of either list found, the result is empty rather than a plan without items.
    snapshot.history = {id('x')};
    snapshot.upcoming = {id('y')};
    EXPECT_FALSE(planQueueRestore(store(), snapshot));
}

TEST_F(QueueRestoreTest, TakesAtMostAHundredOfEachList)
{
    model::PlaybackQueueSnapshot snapshot;
    // 151 history entries in all: 150 times '1', then '2'. The last hundred are 99 times '1' at
    // places 0 to 98 and '2' at 99, so the upcoming '3' lands at index 100. Repeated ids keep
    // their places and are not merged.
    for (int i = 0; i < 150; ++i)
        snapshot.history << id('1');
    snapshot.history << id('2');
    snapshot.upcoming = {id('3')};
    const auto plan = planQueueRestore(store(), snapshot);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->index, 100);
    EXPECT_EQ(*plan->items[99].id, id('2')); // the last hundred, the newest last
}
