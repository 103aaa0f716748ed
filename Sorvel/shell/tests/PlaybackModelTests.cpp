// The now-playing bar's controller and the two menus over a real playback coordinator on the test server.

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/Playback.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "testing/playback/PlaybackFixture.h"
#include "testing/playback/ServerLibrary.h"
#include "Sorvel/shell/ControlsMenuModel.h"
#include "Sorvel/shell/NowPlayingController.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/shell/TrayMenuModel.h"

#include <QSignalSpy>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace sorvel;
using namespace sorvel::shell;
using playback::PlaybackManager;
using playback::testing::ServerLibrary;
using player::PlaybackStatus;

namespace {

// Runs the now-playing bar, the Controls menu and the tray menu against a real PlaybackManager
// that plays tracks of a test library into a null output. The three reach the manager through the
// shared Playback object, so the tests build them first and call startManager() afterwards, which
// takes them from signed out to signed in while they are being watched. Playback state arrives
// asynchronously: the tests wait in a loop that checks the state and then a signal, or call
// waitForCommands(), before they compare.
constexpr int kGuardMs = 30'000; // only keeps a broken test from hanging

} // namespace

class PlaybackModelTest : public playback::testing::PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        // With eight tracks the first has a next one and the last doesn't, which the tests of the
        // next control depend on.
        library = std::make_unique<ServerLibrary>(home(), QStringList{"--tracks", "8"});
        ASSERT_TRUE(library->ready());
        playback = std::make_unique<playback::Playback>(library->settings(), &library->persistence());
        // The tracks are read back from the library's store, so their fields are the ones the bar
        // and the menus are compared with.
        for (const QString& id : library->trackIds())
            tracks.push_back(*library->store().reads().track(id));
        // The longest first, so that it still plays while a test looks at it.
        std::sort(tracks.begin(), tracks.end(),
                  [](const auto& a, const auto& b) { return a.durationInSeconds > b.durationInSeconds; });
    }

    void TearDown() override
    {
        // Playback was given a bare pointer to the manager, so it must let go of it before the
        // manager is destroyed. The base class is torn down last.
        playback->setManager(nullptr);
        manager.reset();
        PlaybackTest::TearDown();
    }

    /// A coordinator that plays in real time into the null sink, and is the current one.
    PlaybackManager& startManager()
    {
        playback::PlaybackManagerOptions options;
        options.output = QStringLiteral("null");
        manager = std::make_unique<PlaybackManager>(library->client(), library->persistence(), library->settings(), options);
        // The fixture keeps ownership; Playback only refers to the manager. From this call on, the
        // bar and the menus work with it.
        playback->setManager(manager.get());
        return *manager;
    }

    /// Plays the tracks and waits until the first one is current and playing.
    void playAndWait()
    {
        QSignalSpy status(manager.get(), &PlaybackManager::playbackStatusChanged);
        manager->play(tracks, 0, std::nullopt);
        // A status change need not be the one awaited, so both conditions are checked again after
        // each signal. If they already hold, the loop doesn't wait at all.
        while (manager->playbackStatus() != PlaybackStatus::Playing || !manager->currentTrack())
            ASSERT_TRUE(status.wait(kGuardMs));
    }

    void pauseAndWait()
    {
        QSignalSpy status(manager.get(), &PlaybackManager::playbackStatusChanged);
        // The pause takes effect later than this call, so the status has to be awaited before
        // anything is compared.
        manager->yield(playback::PlayerCommand::pause());
        while (manager->playbackStatus() != PlaybackStatus::Paused)
            ASSERT_TRUE(status.wait(kGuardMs));
    }

    std::unique_ptr<ServerLibrary> library;
    // Sorted by falling duration: front() is the track that playAndWait() starts, and back() is
    // the end of the queue.
    std::vector<model::Track> tracks;
    std::unique_ptr<playback::Playback> playback;
    std::unique_ptr<PlaybackManager> manager;
    RouteManager routes;
};

TEST_F(PlaybackModelTest, TheBarShowsTheCurrentTrackAndItsActionsReachThePlayback)
{
    std::vector<QString> favoured;
    int sheetsClosed = 0;
    // The callbacks only record what the bar asks for: the track whose favourite was toggled, and
    // how often the sheets were to be closed.
    NowPlayingActions actions{[&](const model::Track& track) { favoured.push_back(*track.id); }, [&] { ++sheetsClosed; }};
    NowPlayingController bar(*playback, routes, actions);

    // Signed out: nothing to show, and the favourite control does nothing.
    EXPECT_FALSE(bar.hasTrack());
    bar.toggleFavorite();
    EXPECT_TRUE(favoured.empty());

    startManager();
    bar.toggleFavorite(); // signed in, nothing playing: still nothing
    EXPECT_TRUE(favoured.empty());
    // This holds because repeat is off at the start. Under repeat all or one the bar offers a next
    // item even without a track.
    EXPECT_FALSE(bar.hasNext());

    QSignalSpy trackChanged(&bar, &NowPlayingController::trackChanged);
    playAndWait();
    const model::Track& first = tracks.front();
    EXPECT_TRUE(bar.hasTrack());
    EXPECT_EQ(bar.trackId(), *first.id);
    EXPECT_EQ(bar.title(), first.displayName());
    EXPECT_EQ(bar.artist(), first.artistsText());
    // A track without an album, or an album without an id, gives an empty string.
    EXPECT_EQ(bar.albumId(), first.album ? first.album->id.value_or(QString()) : QString());
    EXPECT_EQ(bar.albumTitle(), first.albumName());
    EXPECT_DOUBLE_EQ(bar.duration(), double(first.durationInSeconds));
    EXPECT_TRUE(bar.artworkSource().toString().startsWith(QStringLiteral("image://artwork/")));
    EXPECT_EQ(bar.status(), NowPlayingController::Status::Playing);
    EXPECT_TRUE(bar.hasNext());
    EXPECT_GT(trackChanged.count(), 0);

    // The elapsed label moves in whole seconds.
    QSignalSpy elapsed(&bar, &NowPlayingController::elapsedSecondsChanged);
    // Playback runs in real time, so this takes about a second of the first and longest track.
    while (bar.elapsedSeconds() < 1)
        ASSERT_TRUE(elapsed.wait(kGuardMs));
    EXPECT_GE(bar.currentDuration(), 1.0);

    // The repeat control cycles none, all, one and back.
    const NowPlayingController::RepeatMode start = bar.repeatMode();
    std::vector<NowPlayingController::RepeatMode> seen;
    for (int i = 0; i < 3; ++i) {
        bar.toggleRepeat();
        seen.push_back(bar.repeatMode());
    }
    using RM = NowPlayingController::RepeatMode;
    EXPECT_EQ(seen, (std::vector<RM>{RM::All, RM::One, RM::None}));
    // Three steps lead back to the starting mode, so repeat is off again for the rest of the test.
    EXPECT_EQ(bar.repeatMode(), start);

    // The volume slider at 0.35: the player's volume, and the setting.
    bar.adjustVolume(0.35f);
    // One call has to reach three places: the output, the stored setting and the value the bar
    // reads back.
    EXPECT_FLOAT_EQ(playback->outputVolume(), 0.35f);
    EXPECT_FLOAT_EQ(library->settings().value(model::keys::volume), 0.35f);
    EXPECT_FLOAT_EQ(bar.volume(), 0.35f);

    bar.toggleShuffle();
    EXPECT_TRUE(bar.shuffling());
    bar.toggleShuffle();
    EXPECT_FALSE(bar.shuffling());

    bar.toggleFavorite();
    EXPECT_EQ(favoured, std::vector<QString>{*first.id});

    // A favourite written to the store shows in the bar.
    QSignalSpy favorite(&bar, &NowPlayingController::favoriteChanged);
    const bool was = bar.favorite();
    // The edit goes straight to the store, past the bar, which has to notice it by itself. Writing
    // the opposite of the current value makes it a real change whatever the library started with.
    library->store().localEdits().setFavorite(model::Entity::Track, *first.id, !was, QDateTime::currentDateTimeUtc());
    while (bar.favorite() == was)
        ASSERT_TRUE(favorite.wait(kGuardMs));

    // The album: the sheets close and the album opens on the selected section's stack.
    bar.navigateToAlbum(QStringLiteral("a1b2"));
    EXPECT_EQ(sheetsClosed, 1);
    // No section was selected in this test, so the album lands on the Home stack.
    ASSERT_EQ(routes.selectedStack()->depth(), 1);
    EXPECT_EQ(routes.selectedStack()->values().back(), ActiveView::album(std::nullopt, QStringLiteral("a1b2"), std::nullopt));

    pauseAndWait();
    EXPECT_EQ(bar.status(), NowPlayingController::Status::Paused);
}

TEST_F(PlaybackModelTest, ControlsMenuEnablesItsItemsByState)
{
    ControlsMenuModel menu(*playback, library->settings());
    struct Row {
        const char* state;
        QString title;
        bool playPause, next, previous;
    };
    // hasTrack() answers for both the play/pause item and the previous item, so these two columns
    // agree in each row. Only the next item has a flag of its own.
    const auto check = [&](const Row& row) {
        SCOPED_TRACE(row.state);
        EXPECT_EQ(menu.playPauseTitle(), row.title);
        EXPECT_EQ(menu.hasTrack(), row.playPause);
        EXPECT_EQ(menu.nextEnabled(), row.next);
        EXPECT_EQ(menu.hasTrack(), row.previous);
    };
    check({"signed out", "Play", false, false, false});
    startManager();
    check({"nothing played", "Play", false, false, false});
    // Without a track the transport items do nothing.
    menu.playPause();
    menu.previousTrack();
    menu.nextTrack();
    // Commands that were queued must have run before the check; otherwise a missing track could
    // just mean that nothing had started yet.
    manager->waitForCommands();
    EXPECT_FALSE(manager->currentTrack());

    playAndWait();
    check({"playing", "Pause", true, true, true});

    // The pickers write the coordinator's modes; a change made elsewhere moves the marks.
    QSignalSpy changed(&menu, &ControlsMenuModel::changed);
    menu.setShuffleMode(1);
    EXPECT_EQ(manager->shuffleMode(), player::ShuffleMode::Items);
    // The pickers pass plain numbers. For repeat, 0 is off, 1 is all and 2 is one; for shuffle, 0
    // is off and 1 is by items.
    menu.setRepeatMode(2);
    EXPECT_EQ(manager->repeatMode(), player::RepeatMode::One);
    EXPECT_EQ(menu.repeatMode(), 2);
    // This bypasses the menu, whose mark must follow from 2 to 1.
    manager->setRepeatMode(player::RepeatMode::All);
    EXPECT_EQ(menu.repeatMode(), 1);
    EXPECT_GT(changed.count(), 0);
    // Both modes are put back so that the end of the queue is tested in plain order and without
    // repeat.
    menu.setShuffleMode(0);
    menu.setRepeatMode(0);

    // The last track with repeat off has no next item; under repeat one it has itself.
    QSignalSpy current(manager.get(), &PlaybackManager::currentTrackChanged);
    manager->play(tracks, int(tracks.size()) - 1, std::nullopt);
    while (manager->currentTrack()->id != tracks.back().id)
        ASSERT_TRUE(current.wait(kGuardMs));
    // The track is current by now, but queued commands may still be running, so they finish before
    // the next item is judged.
    manager->waitForCommands();
    EXPECT_FALSE(menu.nextEnabled());
    menu.setRepeatMode(2);
    EXPECT_TRUE(menu.nextEnabled());
    menu.setRepeatMode(0);

    pauseAndWait();
    // The last track is still current, so play/pause and previous stay enabled while next is not.
    check({"paused", "Play", true, false, true});
}

TEST_F(PlaybackModelTest, VolumeStepsStartFromTheStoredSetting)
{
    ControlsMenuModel menu(*playback, library->settings());
    startManager();
    auto& settings = library->settings();
    const auto stored = [&] { return settings.value(model::keys::volume); };

    // The setting is written directly and not through the menu, so the steps below must start from
    // the stored value.
    settings.setValue(model::keys::volume, 1.0f);
    menu.increaseVolume();
    // One step up from 1.0 is limited to 1.0 and not stored as 1.1.
    EXPECT_EQ(stored(), 1.0f);
    EXPECT_EQ(playback->outputVolume(), 1.0f);

    std::vector<float> down;
    for (int i = 0; i < 10; ++i) {
        menu.decreaseVolume();
        down.push_back(stored());
        EXPECT_EQ(playback->outputVolume(), stored());
    }
    // Values are compared exactly. Each step subtracts 0.1 from the stored float, so rounding
    // errors add up: the second result is 0.79999995 and not 0.8.
    EXPECT_EQ(down[0], 0.9f);
    EXPECT_EQ(down[1], 0.79999995f);
    EXPECT_EQ(down[9], 0.0f); // the tenth step goes below 0 and is limited

    for (int i = 0; i < 10; ++i)
        menu.increaseVolume();
    // Ten steps up from 0 must end at exactly 1.0, whatever the rounding on the way, because the
    // result is limited at the top too.
    EXPECT_EQ(stored(), 1.0f);

    struct Case {
        float from;
        float step;
        float expected;
    };
    // 0.95 plus 0.1 passes the top and 0.05 minus 0.1 passes the bottom. NaN compares false with
    // any number, so it needs a defined result of its own, which is 0 here.
    const Case cases[] = {
        {0.95f, 0.1f, 1.0f},
        {0.05f, -0.1f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), -0.1f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ControlsMenuModel::steppedVolume(c.from, c.step), c.expected) << c.from;
}

TEST_F(PlaybackModelTest, TrayMenuInItsFourStates)
{
    TrayMenuModel tray(*playback);
    using A = TrayMenuItem::Action;
    // The fields are text, action, enabled and separator, in this order.
    const TrayMenuItem separator{{}, A::None, false, true};
    const std::vector<TrayMenuItem> tail{separator, {"Show Sorvel", A::Show, true, false}, {"Quit", A::Quit, true, false}};
    // The head is taken by value, so inert, playing and paused stay unchanged when the common tail
    // is appended.
    const auto with = [&](std::vector<TrayMenuItem> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Without a track the transport rows are disabled and also carry no action, so they differ
    // from the enabled rows in two fields.
    const std::vector<TrayMenuItem> inert{
        {"Play", A::None, false, false}, {"Next", A::None, false, false}, {"Previous", A::None, false, false}};

    EXPECT_EQ(tray.items(), with(inert)) << "signed out";
    // Signed out, the transport actions only write their line.
    tray.trigger(A::Play);

    startManager();
    EXPECT_EQ(tray.items(), with(inert)) << "signed in, nothing played";

    QSignalSpy changed(&tray, &TrayMenuModel::changed);
    playAndWait();
    EXPECT_GT(changed.count(), 0);
    const model::Track& first = tracks.front();
    // The track's three lines are plain text: disabled and without an action. Title, artists and
    // album are followed by a separator and then the transport rows.
    const std::vector<TrayMenuItem> lines{{first.displayName(), A::None, false, false},
                                          {first.artistsText(), A::None, false, false},
                                          {first.albumName(), A::None, false, false},
                                          separator};
    auto playing = lines;
    playing.insert(playing.end(),
                   {{"Pause", A::Pause, true, false}, {"Next", A::Next, true, false}, {"Previous", A::Previous, true, false}});
    EXPECT_EQ(tray.items(), with(playing)) << "playing";

    tray.trigger(A::Pause);
    // The spy is created after the trigger, which is fine because the loop looks at the status
    // first and waits only while the pause is still to come.
    QSignalSpy status(manager.get(), &PlaybackManager::playbackStatusChanged);
    while (manager->playbackStatus() != PlaybackStatus::Paused)
        ASSERT_TRUE(status.wait(kGuardMs));
    // Pausing changes a single row: Pause becomes Play, with its action. The track lines and the
    // other rows stay as they were.
    auto paused = lines;
    paused.insert(paused.end(),
                  {{"Play", A::Play, true, false}, {"Next", A::Next, true, false}, {"Previous", A::Previous, true, false}});
    EXPECT_EQ(tray.items(), with(paused)) << "paused";

    QSignalSpy show(&tray, &TrayMenuModel::showRequested);
    QSignalSpy quit(&tray, &TrayMenuModel::quitRequested);
    // The actions are passed as plain numbers here, the second form trigger() accepts. The tray
    // only emits a request for showing and for quitting, and leaves the act to whoever listens.
    tray.trigger(int(A::Show));
    tray.trigger(int(A::Quit));
    EXPECT_EQ(show.count(), 1);
    EXPECT_EQ(quit.count(), 1);
    // The variant list must have one entry for each item, separators included.
    EXPECT_EQ(tray.entries().size(), int(tray.items().size()));
}

TEST_F(PlaybackModelTest, OnTheLastTrackNextIsOfferedOnlyUnderARepeatMode)
{
    NowPlayingController bar(*playback, routes, {});
    startManager();
    QSignalSpy status(manager.get(), &PlaybackManager::playbackStatusChanged);
    manager->play(tracks, int(tracks.size()) - 1, std::nullopt);
    while (manager->playbackStatus() != PlaybackStatus::Playing || !manager->currentTrack())
        ASSERT_TRUE(status.wait(kGuardMs));
    manager->waitForCommands();

    // The modes are set one after another on the same manager. The last row returns to None, so a
    // next item offered under a repeat mode must also be withdrawn again.
    const struct {
        player::RepeatMode mode;
        bool hasNext;
    } rows[] = {
        {player::RepeatMode::None, false},
        {player::RepeatMode::All, true},
        {player::RepeatMode::One, true},
        {player::RepeatMode::None, false},
    };
    for (const auto& row : rows) {
        manager->setRepeatMode(row.mode);
        // There is no wait between setting the mode and reading it, so the bar has to reflect the
        // change at once.
        EXPECT_EQ(bar.hasNext(), row.hasNext) << int(row.mode);
    }
}

TEST_F(PlaybackModelTest, WithNoTrackCurrentNextFollowsTheRepeatMode)
{
    NowPlayingController bar(*playback, routes, {});
    startManager();
    ASSERT_FALSE(bar.hasTrack());
    // Nothing was ever played here, so the repeat mode alone decides: All and One offer a next
    // item, None doesn't. None comes after each of them to show that the offer is taken back both
    // times.
    const struct {
        player::RepeatMode mode;
        bool hasNext;
    } rows[] = {
        {player::RepeatMode::All, true},
        {player::RepeatMode::None, false},
        {player::RepeatMode::One, true},
        {player::RepeatMode::None, false},
    };
    for (const auto& row : rows) {
        manager->setRepeatMode(row.mode);
        EXPECT_EQ(bar.hasNext(), row.hasNext) << int(row.mode);
    }
}
