/*
 * Checks how a playback queue moves items between its history, current item, up-next list and
 * upcoming list, using plain strings as items. Most rules sit in a table: each row builds a queue,
 * runs its steps and compares the four parts as text. Separate tests cover what that text does not
 * show, such as item records, repeat and shuffle modes, bounded reads and delegate events. Events
 * go through a serial queue, so those tests drain it before they look at what was recorded.
 */
#include "SorvelPlayer/PlaybackQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>
#include <string>

using namespace sorvel::player;

namespace {

using Queue = PlaybackQueue<std::string>;
using Items = std::vector<std::string>;

// Writes events as a string of letters, so that their order can be compared in one go. The two
// end-of-play callbacks leave no letter. The lock is there because events are delivered through a
// serial queue and not directly by the call that causes them.
struct Recorder : PlaybackQueueDelegate {
    std::mutex mutex;
    std::string events; // one letter per event: W D S R L
    void add(char c)
    {
        std::lock_guard l{mutex};
        events += c;
    }
    void didPlayToEnd() override {}
    void didPlayQueueToTheEnd() override {}
    void currentWillChange() override { add('W'); }
    void currentDidChange() override { add('D'); }
    void queueShuffleModeDidChange() override { add('S'); }
    void queueRepeatModeDidChange() override { add('R'); }
    void queueListsDidChange() override { add('L'); }
};

// A dash stands for no current item, so no test item may have that name.
std::string current(const Queue& q) { return q.currentItem().value_or("-"); }

std::string join(const Items& items)
{
    std::string out;
    for (const auto& i : items)
        out += (out.empty() ? "" : ",") + i;
    return out;
}

// Gives text such as "B:1,C:2". The offset is the item's place in the list being played, so the
// text shows both the present order and the place to which unshuffling returns each item.
std::string offsets(const Queue& q)
{
    std::string out;
    for (const auto& e : q.upcomingEntries())
        out += (out.empty() ? "" : ",") + e.element + ":" + std::to_string(e.offset);
    return out;
}

// The state of a queue after a list of steps, compared as text so that each row reads at a glance.
struct QueueCase {
    const char* name;
    Items items;
    Items upNext;
    int startIndex;
    // Steps may hold checks of their own, for return values that the final state would not reveal.
    std::function<void(Queue&)> steps;
    const char* current;
    const char* upNextAfter;
    const char* upcoming; // element:offset
    const char* history;
};

const QueueCase kCases[] = {
    {"start in the middle", {"A", "B", "C", "D"}, {"U"}, 2, [](Queue&) {}, "C", "U", "D:3", "A,B"},
    {"start index equal to the count", {"A", "B"}, {}, 2, [](Queue&) {}, "-", "", "", "A,B"},
    {"start index beyond the count is clamped", {"A", "B"}, {}, 7, [](Queue&) {}, "-", "", "", "A,B"},
    {"negative start index is clamped", {"A", "B"}, {}, -3, [](Queue&) {}, "A", "", "B:1", ""},
    {"empty list", {}, {}, 0, [](Queue&) {}, "-", "", "", ""},
    {"forward takes up-next first", {"C", "P1", "P2"}, {"U1", "U2"}, 0, [](Queue& q) { q.forward(3); }, "P1", "", "P2:2", "C,U1,U2"},
    {"backward returns items to their own lists",
     {"C", "P1", "P2"},
     {"U1", "U2"},
     0,
     [](Queue& q) {
         // Three steps from C pass U1 and U2 and reach P1. Going back makes U2 current and puts P1
         // in front of P2 with its old offset 1.
         q.forward(3);
         q.backward();
     },
     "U2",
     "",
     "P1:1,P2:2",
     "C,U1"},
    {"second backward",
     {"C", "P1", "P2"},
     {"U1", "U2"},
     0,
     [](Queue& q) {
         // The second step back returns U2 to the up-next list, not to the upcoming one, because
         // it came from there.
         q.forward(3);
         q.backward();
         q.backward();
     },
     "U1",
     "U2",
     "P1:1,P2:2",
     "C"},
    {"backward with empty history changes nothing", {"A", "B"}, {}, 0, [](Queue& q) { q.backward(); }, "A", "", "B:1", ""},
    {"forward past the end leaves no current item", {"A"}, {}, 0, [](Queue& q) { q.forward(); }, "-", "", "", "A"},
    {"forward count beyond what is left is clamped", {"A", "B", "C"}, {}, 0, [](Queue& q) { q.forward(9); }, "C", "", "", "A,B"},
    {"negative forward count is clamped to zero", {"A", "B"}, {}, 0, [](Queue& q) { q.forward(-2); }, "-", "", "B:1", "A"},
    {"append to an empty list starts at offset 1",
     {"A"},
     {},
     0,
     [](Queue& q) {
         q.append({"X", "Y"});
     },
     "A",
     "",
     "X:1,Y:2",
     ""},
    {"append after the largest offset",
     {"A", "B", "C"},
     {},
     0,
     [](Queue& q) {
         q.append({"X"});
         q.append({"Y"});
     },
     "A",
     "",
     "B:1,C:2,X:3,Y:4",
     ""},
    {"append, backward, shuffle twice sorts by offset",
     {"A", "B", "C"},
     {},
     0,
     [](Queue& q) {
         // After two steps nothing is upcoming, so D gets offset 1 although C, now current, has 2.
         // Going back puts C in front of D; shuffling on and off then sorts by offset, and D:1
         // ends up before C:2.
         q.forward();
         q.forward();
         q.append({"D"});
         q.backward();
         q.toggleShuffleMode();
         q.toggleShuffleMode();
     },
     "B",
     "",
     "D:1,C:2",
     "A"},
    {"play next and later",
     {"A"},
     {"U"},
     0,
     [](Queue& q) {
         q.playNext("N");
         q.playLater("Z");
     },
     "A",
     "N,U,Z",
     "",
     ""},
    {"removals by index",
     {"A", "B", "C", "D"},
     {"U1", "U2"},
     0,
     [](Queue& q) {
         // Each index counts within its own list and is not an offset: upcoming index 1 is C,
         // whose offset is 2.
         q.removeUpNextItem(0);
         q.removeUpcomingItem(1);
     },
     "A",
     "U2",
     "B:1,D:3",
     ""},
    {"removals out of range keep the lists",
     {"A", "B"},
     {"U1"},
     0,
     [](Queue& q) {
         q.removeUpNextItem(1);
         q.removeUpNextItem(-1);
         q.removeUpcomingItem(5);
     },
     "A",
     "U1",
     "B:1",
     ""},
    {"removal of another item than meant is refused",
     {"A", "B", "C"},
     {},
     0,
     [](Queue& q) {
         // The second argument names the item expected at the index. Index 0 holds B, so the first
         // call does nothing; index 1 does hold C, which is removed.
         q.removeUpcomingItem(0, std::string("C"));
         q.removeUpcomingItem(1, std::string("C"));
     },
     "A",
     "",
     "B:1",
     ""},
    {"clear up next", {"A"}, {"U1", "U2"}, 0, [](Queue& q) { q.clearUpNext(); }, "A", "", "", ""},
    {"restart drops up-next, appended and history",
     {"A", "B", "C"},
     {"U"},
     1,
     [](Queue& q) {
         // The restart goes to the head of the list, A, and not back to start index 1.
         q.append({"X"});
         q.forward();
         q.restart();
     },
     "A",
     "",
     "B:1,C:2",
     ""},
    // A queue started from one item of a list, then completed with the list.
    {"completed with its list",
     {"C"},
     {"U"},
     0,
     [](Queue& q) {
         // The index says where the current item stands in the full list. With C at 2, A and B
         // become history, D and E follow with offsets 3 and 4, and up-next stays.
         EXPECT_TRUE(q.completeFrom({"A", "B", "C", "D", "E"}, 2));
     },
     "C",
     "U",
     "D:3,E:4",
     "A,B"},
    {"items appended before the list came follow it",
     {"C"},
     {},
     0,
     [](Queue& q) {
         // X first has offset 1 and is renumbered on completion: D takes 2 from the list, so X
         // moves to 3.
         q.append({"X"});
         EXPECT_TRUE(q.completeFrom({"A", "C", "D"}, 1));
     },
     "C",
     "",
     "D:2,X:3",
     "A"},
    {"completed once only",
     {"C"},
     {},
     0,
     [](Queue& q) {
         // The second list also has C at index 1, so only the earlier completion can be the reason
         // for the refusal.
         q.completeFrom({"A", "C"}, 1);
         EXPECT_FALSE(q.completeFrom({"B", "C", "D"}, 1));
     },
     "C",
     "",
     "",
     "A"},
    {"a queue that moved on is left as it is",
     {"C"},
     {},
     0,
     [](Queue& q) {
         q.append({"X"});
         q.forward();
         EXPECT_FALSE(q.completeFrom({"A", "C"}, 1));
     },
     "X",
     "",
     "",
     "C"},
    {"a list with another item at the index is refused",
     {"C"},
     {},
     0,
     [](Queue& q) {
         // The first list has B at index 1 instead of C; in the second, index 1 is past the end.
         EXPECT_FALSE(q.completeFrom({"A", "B"}, 1));
         EXPECT_FALSE(q.completeFrom({"C"}, 1));
     },
     "C",
     "",
     "",
     ""},
    {"backward after completion goes to the item before",
     {"C"},
     {},
     0,
     [](Queue& q) {
         // Completion also gives the current item its offset in the full list, which is why C
         // returns to the upcoming items as C:2.
         q.completeFrom({"A", "B", "C"}, 2);
         q.backward();
     },
     "B",
     "",
     "C:2",
     "A"},
    {"restart after completion starts the whole list",
     {"C"},
     {"U"},
     0,
     [](Queue& q) {
         q.completeFrom({"A", "C", "D"}, 1);
         q.restart();
     },
     "A",
     "",
     "C:1,D:2",
     ""},
};

} // namespace

// Each row gets a new queue, so rows do not affect each other, and the trace names the row in a
// failure.
TEST(PlaybackQueue, Cases)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto q = Queue::make(c.items, c.upNext, c.startIndex);
        c.steps(*q);
        EXPECT_EQ(current(*q), c.current);
        EXPECT_EQ(join(q->upNextItems()), c.upNextAfter);
        EXPECT_EQ(offsets(*q), c.upcoming);
        EXPECT_EQ(join(q->historyItems()), c.history);
    }
}

// Two steps from C pass U1 and land on P1. Up-next items do not use up offsets, so P1 still has 1.
TEST(PlaybackQueue, HistoryKeepsWhereItemsCameFrom)
{
    auto q = Queue::make({"C", "P1"}, {"U1"}, 0);
    q->forward(2);
    const auto history = q->historyRecords();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].kind, Queue::HistoryItem::Kind::PlayingFrom);
    EXPECT_EQ(history[1].kind, Queue::HistoryItem::Kind::UpNext);
    EXPECT_EQ(q->currentRecord()->offset, 1);
}

// Repeat one gives the current item as next, even with U waiting in up-next. Under repeat all, two
// steps reach B by way of U, and there is nothing after it.
TEST(PlaybackQueue, NextItemFollowsRepeatMode)
{
    auto q = Queue::make({"A", "B"}, {"U"}, 0);
    EXPECT_EQ(q->nextItem(), "U");
    q->setRepeatMode(RepeatMode::One);
    EXPECT_EQ(q->nextItem(), "A");
    q->setRepeatMode(RepeatMode::All);
    q->forward(2);
    EXPECT_EQ(q->nextItem(), std::nullopt); // repeat all does not wrap by itself
    EXPECT_EQ(q->previousItem(), "U");
}

// Starting at index 3 of 30 leaves 3 items in history and 26 ahead; only those 26 are shuffled.
TEST(PlaybackQueue, ShuffleOnAndOffRestoresOrderAndKeepsTheRest)
{
    Items items;
    for (int i = 0; i < 30; ++i)
        items.push_back("T" + std::to_string(i));
    auto q = Queue::make(items, {"U"}, 3);
    const auto before = offsets(*q);
    q->toggleShuffleMode();
    EXPECT_EQ(q->shuffleMode(), ShuffleMode::Items);
    EXPECT_NE(offsets(*q), before); // 26! orders: equal only by a vanishing chance
    q->toggleShuffleMode();
    EXPECT_EQ(q->shuffleMode(), ShuffleMode::Off);
    EXPECT_EQ(offsets(*q), before);
    EXPECT_EQ(current(*q), "T3");
    EXPECT_EQ(join(q->upNextItems()), "U");
    EXPECT_EQ(q->historyItems().size(), 3u);
}

// Shuffle is switched on while nothing is ahead, so the mode has to be applied to the items that
// the completion brings. The expected text runs from T4:4 to T29:29.
TEST(PlaybackQueue, ACompletionWhileShuffledShufflesWhatIsAheadAndUnshufflesToTheListOrder)
{
    Items items;
    std::string ordered;
    for (int i = 0; i < 30; ++i) {
        items.push_back("T" + std::to_string(i));
        if (i > 3)
            ordered += (ordered.empty() ? "" : ",") + items.back() + ":" + std::to_string(i);
    }
    auto q = Queue::make({"T3"}, {}, 0);
    q->toggleShuffleMode();
    ASSERT_TRUE(q->completeFrom(items, 3));
    EXPECT_EQ(q->shuffleMode(), ShuffleMode::Items);
    EXPECT_NE(offsets(*q), ordered); // 26! orders: equal only by a vanishing chance
    EXPECT_EQ(q->upcomingItems().size(), 26u);
    q->toggleShuffleMode();
    EXPECT_EQ(offsets(*q), ordered);
    EXPECT_EQ(join(q->historyItems()), "T0,T1,T2");
    EXPECT_EQ(current(*q), "T3");
}

// D is current, with A to C behind it and E and F ahead. A count larger than the list returns the
// whole list, and history is read oldest first. U is not among the upcoming items.
TEST(PlaybackQueue, BoundedReadsGiveTheFirstUpcomingAndTheLastHistoryItems)
{
    auto q = Queue::make({"A", "B", "C", "D", "E", "F"}, {"U"}, 3);
    EXPECT_EQ(join(q->firstUpcomingItems(1)), "E");
    EXPECT_EQ(join(q->firstUpcomingItems(9)), "E,F");
    EXPECT_EQ(join(q->lastHistoryItems(2)), "B,C");
    EXPECT_EQ(join(q->lastHistoryItems(9)), "A,B,C");
    EXPECT_EQ(join(q->lastHistoryItems(0)), "");
}

TEST(PlaybackQueue, ShuffledQueueUsesEveryItemOnce)
{
    // The fixed seed makes runs repeatable. The items are sorted before the comparison, so the
    // check does not depend on the order this seed gives.
    std::mt19937_64 rng{42};
    auto q = Queue::makeShuffled({"A", "B", "C", "D"}, rng);
    EXPECT_EQ(q->shuffleMode(), ShuffleMode::Items);
    Items all = q->upcomingItems();
    all.push_back(*q->currentItem());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(join(all), "A,B,C,D");
    EXPECT_TRUE(q->historyItems().empty());

    auto empty = Queue::makeShuffled({}, rng);
    EXPECT_EQ(empty->currentItem(), std::nullopt);
}

TEST(PlaybackQueue, EventsArriveInOrder)
{
    struct Row {
        const char* name;
        std::function<void(Queue&)> step;
        const char* events;
    };
    // The last row joins three steps: the toggle gives SL, the repeat mode R, and the restart
    // WDRSL. Going back without history still reports a list change, and setting the mode a queue
    // already has still reports R.
    const Row rows[] = {
        {"forward", [](Queue& q) { q.forward(); }, "WDL"},
        {"backward without history", [](Queue& q) { q.backward(); }, "L"},
        {"play next", [](Queue& q) { q.playNext("N"); }, "L"},
        {"toggle shuffle", [](Queue& q) { q.toggleShuffleMode(); }, "SL"},
        {"repeat mode, also unchanged", [](Queue& q) { q.setRepeatMode(RepeatMode::None); }, "R"},
        {"restart",
         [](Queue& q) {
             q.toggleShuffleMode();
             q.setRepeatMode(RepeatMode::All);
             q.restart();
         },
         "SLRWDRSL"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto events = std::make_shared<SerialQueue>("test.events");
        Recorder recorder;
        auto q = Queue::make({"A", "B", "C"}, {}, 0, events);
        q->setDelegate(&recorder);
        row.step(*q);
        // Without the drain the letters could be compared before all events have been delivered.
        events->drain();
        EXPECT_EQ(recorder.events, row.events);
    }
}

// Restarting from A leaves B to E, which makes 4; a fifth item would mean that the appended X had
// survived.
TEST(PlaybackQueue, RestartWithShuffleResetsModes)
{
    auto events = std::make_shared<SerialQueue>("test.events");
    auto q = Queue::make({"A", "B", "C", "D", "E"}, {"U"}, 2, events);
    q->toggleShuffleMode();
    q->setRepeatMode(RepeatMode::One);
    q->append({"X"});
    q->restart();
    EXPECT_EQ(q->shuffleMode(), ShuffleMode::Off);
    EXPECT_EQ(q->repeatMode(), RepeatMode::None);
    EXPECT_TRUE(q->upNextItems().empty());
    EXPECT_TRUE(q->historyItems().empty());
    EXPECT_EQ(q->upcomingItems().size(), 4u); // X is gone
    events->drain();
}

TEST(PlaybackQueue, ReleasedQueueStillDeliversListChangesOnly)
{
    auto events = std::make_shared<SerialQueue>("test.events");
    Recorder recorder;
    std::promise<void> gate;
    auto opened = gate.get_future().share();
    // The serial queue runs one task at a time, so this wait holds back everything posted after
    // it. The gate must be opened before drain(), or the drain would never end.
    events->post([opened] { opened.wait(); }); // hold the events back until the queue is gone
    {
        // With a living queue these two calls would give WDL and SL. The block destroys the queue
        // before any of that is delivered, and only the L of each call remains.
        auto q = Queue::make({"A", "B"}, {}, 0, events);
        q->setDelegate(&recorder);
        q->forward();
        q->toggleShuffleMode();
    }
    gate.set_value();
    events->drain();
    EXPECT_EQ(recorder.events, "LL");
}
