// Activating a songs-table row over a signed-in session: the real store, the test server over loopback
// and the player on the null output.

#include "Sorvel/playback/Playback.h"
#include "testing/session/AppStateFixture.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/tracks/SongsTableModel.h"
#include "server-client/CredentialStore.h"

#include <QSignalSpy>
#include <QUuid>

using namespace sorvel;

namespace {

/// Where two id lists part, as text; empty when they are equal.
std::string difference(const QStringList& actual, const QStringList& expected)
{
    // Runs to the longer list's end. value() gives an empty string past the end, so a missing id
    // shows up as a difference: [a] against [a, b] parts at 1.
    for (qsizetype i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const QString a = actual.value(i), e = expected.value(i);
        if (a != e)
            return "at " + std::to_string(i) + ": " + a.toStdString() + " instead of " + e.toStdString() + " ("
                   + std::to_string(actual.size()) + " ids, " + std::to_string(expected.size()) + " expected)";
    }
    return {};
}

// Signs in, syncs the library and loads the songs table before each test, so a row can be
// activated as in the running app.
class SongsActivationTest : public session::testing::AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        makeAppState(dir.filePath(QStringLiteral("cache/SorvelCache")));
        QCoro::waitFor(app->signIn(*credentials));
        // The session state exists after a successful sign-in and is dereferenced on the next
        // line, so a failed sign-in has to stop here.
        ASSERT_NE(app->sessionState(), nullptr);
        QCoro::waitFor(app->sessionState()->syncManager()->sync());
        songs.setCoalesceInterval(0);
        songs.setAppState(app.get());
        // The table gets its persistence after the sync, so its reads find the synced tracks.
        songs.setPersistence(persistence.get());
        waitForWholeList();
    }

    /// Waits for the reads until the table holds every track of the enabled libraries.
    void waitForWholeList()
    {
        const auto scoped = model::SorvelQuery{store()}.libraryScopedFetchRequest(model::Entity::Track, {}, {});
        const int all = int(store().reads().count(scoped));
        // Makes sure the library is big enough for row 37 to have rows on both sides.
        ASSERT_GT(all, 100);
        // A refresh may come before the list is whole, so the loop checks the count and the loaded
        // flag again after each one. A table that is already complete skips the wait.
        while (songs.rowCount() != all || !songs.isLoaded()) {
            QSignalSpy refreshed{&songs, &tracks::SongsTableModel::rowsRefreshed};
            ASSERT_TRUE(refreshed.wait(30'000));
        }
    }

    playback::PlaybackManager& playback() { return app->sessionState()->playbackManager(); }

    // The ids in the order shown; this is the queue an activation is expected to hand to the
    // player.
    QStringList rowIds() const
    {
        QStringList ids;
        for (int row = 0; row < songs.rowCount(); ++row)
            ids << songs.trackIdForRow(row);
        return ids;
    }

    tracks::SongsTableModel songs;
};

TEST_F(SongsActivationTest, TheActivatedRowPlaysWithTheWholeTableQueuedAroundItAndNextGoesToTheFollowingRow)
{
    // A row of -1 stands for the last one, as the library's size is not fixed here.
    struct Case {
        const char* name;
        model::SortOrder order;
        int row;
        bool next; // Next pressed right after the activation
    };
    const Case cases[] = {
        {"a row in the middle", model::SortOrder::AlbumName, 37, false},
        {"Next right after the activation", model::SortOrder::AlbumName, 37, true},
        {"the first row, another order, Next", model::SortOrder::DateAdded, 0, true},
        {"the last row", model::SortOrder::SortName, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A refresh is awaited just when the order changes. The second case keeps the order of the
        // first, and waiting there could run into the timeout.
        if (songs.sortOrder() != model::toRaw(c.order)) {
            QSignalSpy refreshed{&songs, &tracks::SongsTableModel::rowsRefreshed};
            songs.setSortOrder(model::toRaw(c.order));
            ASSERT_TRUE(refreshed.wait(30'000));
            waitForWholeList();
        }
        // Taken after the sort has settled and before the activation, so it is the order the user
        // would see.
        const QStringList ids = rowIds();
        const int row = c.row < 0 ? int(ids.size()) - 1 : c.row;
        songs.activate(row);
        if (c.next)
            playback().yield(playback::PlayerCommand::skipForward(1));
        // Compared with the whole table even after Next: a skip moves the position but drops
        // nothing from what was handed over.
        EXPECT_EQ(difference(session::testing::handedOver(playback()), ids), "") << "the whole table, in its order";
        const auto current = app->playback().currentItem();
        ASSERT_TRUE(current);
        // Row 37 with Next gives row 38, and row 0 gives row 1. The last-row case does not press
        // Next, so the index stays in range.
        EXPECT_EQ(current->id.toStdString(), ids.at(row + (c.next ? 1 : 0)).toStdString());
        // The rows above the current one form the history: activating row 37 leaves 37 items, and
        // Next makes it 38.
        EXPECT_EQ(int(app->playback().historyItems().size()), row + (c.next ? 1 : 0));
        // The saved queue names the track playing and the ones around it.
        const auto saved = settings->value(model::keys::playbackQueueSnapshot);
        ASSERT_TRUE(saved);
        ASSERT_FALSE(saved->upcoming.isEmpty());
        // In the saved snapshot the upcoming list begins with the track playing, not with the one
        // after it.
        EXPECT_EQ(saved->upcoming.front().toStdString(), current->id.toStdString());
        // The saved history may be empty only at position 0. The case that starts on row 0 presses
        // Next, so it ends at position 1 with a history.
        EXPECT_EQ(saved->history.isEmpty(), row + (c.next ? 1 : 0) == 0);
    }
}

} // namespace
