/*
 * Turns requests to play, seek and skip into commands that run one at a time on a serial queue and
 * drive the player. Each request is built on the caller's thread, handed over by yield() and run
 * by apply(), which waits for the player before the next one starts. Mode changes, volume and
 * appended tracks go to the player without passing through that queue. State shared with the
 * player's event side is held under m_eventMutex, and calls from the media controls that touch
 * this object's own state or signals are posted to its thread.
 */
#include "Sorvel/playback/PlaybackManager.h"

#include "Sorvel/playback/EqualizerSettings.h"
#include "Sorvel/playback/PlaybackBusObject.h"
#include "Sorvel/playback/RemoteEventPusher.h"
#include "Sorvel/model/Locations.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/Store.h"
#include "SorvelLog/Log.h"
#include "SorvelLog/Handoff.h"
#include "SorvelPlayer/Mpris.h"
#include "SorvelPlayer/SerialQueue.h"
#include "SorvelPlayer/SorvelPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace sorvel::playback {
namespace {

const auto& log()
{
    static const auto logger = sorvel::log::logger("PlaybackManager");
    return logger;
}

constexpr int kStoppedReportWaitMs = 2000;

std::vector<player::SorvelPlayerItem> itemsOf(const std::vector<model::Track>& tracks)
{
    std::vector<player::SorvelPlayerItem> items;
    items.reserve(tracks.size());
    for (const auto& track : tracks)
        if (track.id)
            items.push_back(PlaybackManager::item(track));
    return items;
}

// Follows one start of playback: answers once, with none when the output is heard playing, else with why
// not (an error, a pause before anything was heard, or the manager going first).
class PlaybackStartWatch : public QObject {
public:
    /// `afterPlayerEvents` runs its job on the main thread once what the player has done so far has
    /// reached the manager's delegate side and its posts to this thread.
    PlaybackStartWatch(PlaybackManager& manager, std::function<void(std::optional<QString>)> done,
                       std::function<void(std::function<void()>)> afterPlayerEvents)
        : QObject(&manager)
        , m_manager(manager)
        , m_done(std::move(done))
        , m_afterPlayerEvents(std::move(afterPlayerEvents))
    {
        // An error that comes from here on is taken as this play's.
        connect(&manager, &PlaybackManager::errorChanged, this, [this] {
            // The signal also comes when an error is cleared; only a present error answers the
            // watch.
            if (const auto error = m_manager.error())
                finish(*error);
        });
        // The plays yielded so far have run on the player once this runs: its state is theirs then.
        later(&PlaybackStartWatch::arm);
    }
    // m_done is still set only if finish() never ran. The watch is a child of the manager and may
    // be deleted from the manager's QObject destructor, when the PlaybackManager part is already
    // gone, so m_manager must not be used here.
    ~PlaybackStartWatch() override
    {
        if (m_done)
            std::exchange(m_done, {})(QCoreApplication::translate("PlaybackManager", "Playback ended before it started."));
    }

private:
    void later(void (PlaybackStartWatch::*step)())
    {
        // The watch may be deleted while the job waits in the command queue. The QPointer is
        // tested on the main thread, where the watch lives, right before the step runs.
        m_afterPlayerEvents([watch = QPointer{this}, step] {
            if (watch)
                (watch.data()->*step)();
        });
    }
    void arm()
    {
        // An error may have answered while this step was waiting; finish() uses deleteLater(), so
        // the object can still be here.
        if (!m_done)
            return;
        // Queued, so check() runs from this thread's event loop and not inside the call that
        // changed the state.
        connect(&m_manager.player().nowPlaying(), &player::NowPlayingCenter::changed, this, &PlaybackStartWatch::check,
                Qt::QueuedConnection);
        connect(&m_manager, &PlaybackManager::playbackStatusChanged, this, &PlaybackStartWatch::check);
        // The output may have started before the two connections were made, and then no further
        // signal would tell of it.
        check();
    }
    void check()
    {
        auto& player = m_manager.player();
        // The now-playing state tells that output is heard, the player's status only what it is
        // doing. While loading, neither branch applies and the watch goes on waiting.
        if (player.nowPlaying().playbackState() == player::NowPlayingState::Playing) {
            finish(std::nullopt);
        } else if (player.playbackStatus() == player::PlaybackStatus::Paused && !m_settling) {
            // A failing item is paused before its error is reported: the error, if any, comes first.
            m_settling = true;
            // m_settling keeps further Paused signals from queuing more of these steps while one
            // is under way.
            later(&PlaybackStartWatch::settle);
        }
    }
    void settle()
    {
        // Cleared first, so that a later pause can start a new settling round.
        m_settling = false;
        // An error would have arrived by now and emptied m_done, which makes finish() do nothing.
        // Still paused with no error means a real pause; otherwise playback went on, and check()
        // looks at the state again because its signal may already have passed.
        if (m_manager.player().playbackStatus() == player::PlaybackStatus::Paused)
            finish(QCoreApplication::translate("PlaybackManager", "Playback was paused before it started."));
        else
            check();
    }
    void finish(std::optional<QString> failure)
    {
        if (!m_done)
            return;
        // m_done is emptied before it is called, so a callback that leads back here, or the
        // destructor later, cannot answer a second time.
        std::exchange(m_done, {})(std::move(failure));
        // finish() runs inside slots and steps of this same object, which a plain delete would
        // destroy under them.
        deleteLater();
    }

    PlaybackManager& m_manager;
    std::function<void(std::optional<QString>)> m_done;
    std::function<void(std::function<void()>)> m_afterPlayerEvents;
    bool m_settling = false;
};

} // namespace

// --- Commands ------------------------------------------------------------------------------------------

player::SorvelPlayerItem PlaybackManager::item(const model::Track& track)
{
    return player::SorvelPlayerItem{track.idInContext(), track.normalizationGain()};
}

PlayerCommand PlayerCommand::playItems(std::vector<player::SorvelPlayerItem> items, int index)
{
    PlayerCommand c{Kind::PlayItems};
    c.items = std::move(items);
    c.index = index;
    return c;
}

PlayerCommand PlayerCommand::playShuffle(std::vector<player::SorvelPlayerItem> items)
{
    PlayerCommand c{Kind::PlayShuffle};
    c.items = std::move(items);
    return c;
}

PlayerCommand PlayerCommand::seek(double seconds)
{
    PlayerCommand c{Kind::Seek};
    c.position = seconds;
    return c;
}

PlayerCommand PlayerCommand::restoreQueue(std::vector<player::SorvelPlayerItem> items, std::vector<player::SorvelPlayerItem> upNext,
                                          int index, double position)
{
    PlayerCommand c{Kind::RestoreQueue};
    c.items = std::move(items);
    c.upNext = std::move(upNext);
    c.index = index;
    c.position = position;
    return c;
}

PlayerCommand PlayerCommand::skipForward(int count)
{
    PlayerCommand c{Kind::SkipForward};
    c.count = count;
    return c;
}

PlayerCommand PlayerCommand::skipTo(QString itemId, int offset)
{
    PlayerCommand c{Kind::SkipToItem};
    c.itemId = std::move(itemId);
    // For this kind `count` is only the place where the item was seen; skipCount() works out the
    // real distance when the command runs.
    c.count = offset;
    return c;
}

// Gives how many steps forward lead to the item, counting from 1, over the up-next list followed
// by the upcoming one; 0 means it is in neither, and apply() then skips nothing. The expected
// place is tried first so that an item queued twice resolves to the one clicked. With [a, b] up
// next and [c, a] upcoming, "a" at offset 4 gives 4; at offset 3 stands c, so the search from the
// front gives 1.
int PlaybackManager::skipCount(const std::vector<player::SorvelPlayerItem>& upNext,
                               const std::vector<player::SorvelPlayerItem>& upcoming, const QString& itemId, int offset)
{
    const auto at = [&](std::size_t index) -> const QString& {
        return index < upNext.size() ? upNext[index].id : upcoming[index - upNext.size()].id;
    };
    const std::size_t total = upNext.size() + upcoming.size();
    // The test for at least 1 comes before the casts: a negative offset would turn into a huge
    // unsigned number, and 0 would index before the front.
    if (offset >= 1 && std::size_t(offset) <= total && at(std::size_t(offset - 1)) == itemId)
        return offset;
    for (std::size_t i = 0; i < total; ++i) {
        if (at(i) == itemId)
            return int(i) + 1;
    }
    return 0;
}

PlayerCommand PlayerCommand::playFromList(QString trackId, model::FetchRequest list, int expectedIndex)
{
    PlayerCommand c{Kind::PlayFromList};
    c.itemId = std::move(trackId);
    c.list = std::move(list);
    // The place where the list showed the track, a hint that applyPlayFromList() checks against
    // the list it reads.
    c.index = expectedIndex;
    return c;
}

PlayerCommand PlayerCommand::play() { return PlayerCommand{Kind::Play}; }
PlayerCommand PlayerCommand::pause() { return PlayerCommand{Kind::Pause}; }
PlayerCommand PlayerCommand::skipBackward() { return PlayerCommand{Kind::SkipBackward}; }

// --- Construction ----------------------------------------------------------------------------------------

PlaybackManager::PlaybackManager(client::Client& client, model::PersistenceManager& persistence, model::Settings& settings,
                                 PlaybackManagerOptions options, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_persistence(persistence)
    , m_settings(settings)
    , m_options(std::move(options))
    , m_reports(client, m_options.playSessionId)
    , m_store(persistence.openConnection())
{
    std::optional<QString> cacheDirectory = model::FileManager::cacheDirectory();
    if (cacheDirectory) {
        QDir().mkpath(*cacheDirectory);
        SLOG(log(), info, "Cache directory: " + cacheDirectory->toStdString(), {});
    }

    player::Equalizer equalizer = player::makeEqualizer();
    // The stored configuration goes in before the equaliser is handed to the player below.
    applyEqualizerConfiguration(m_settings.value(model::keys::equalizerConfiguration), equalizer);
    player::SorvelPlayerOptions playerOptions;
    playerOptions.output = m_options.output;
    if (m_options.publishMpris)
        playerOptions.publisher = player::mprisPublisher(m_options.mprisName);
    playerOptions.commands = this;
    playerOptions.streams = m_options.streams;
    // `reporting` is captured by value, so the callback does not reach through this object. An
    // exception_ptr can only be read by throwing it again, hence the two handlers.
    playerOptions.reportError = [reporting = m_options.reporting](const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reporting.capture(e);
        } catch (...) {
            reporting.capture(std::runtime_error("a player error that is no std::exception"));
        }
    };
    playerOptions.cacheSizeLimit = m_settings.value(model::keys::streamCacheSizeLimit);
    // The player receives this object as its delegate, so it is made in the constructor's body,
    // once the reports and the store connection are in place for its events.
    m_player = std::make_unique<player::SorvelPlayer>(
        *this, cacheDirectory, equalizer, m_settings.value(model::keys::gainNormalizationEnabled), std::move(playerOptions));
    m_player->setVolume(m_settings.value(model::keys::volume));
    m_commands = std::make_unique<player::SerialQueue>("dev.vanto.Sorvel.playerCommands");
    if (m_options.publishMpris)
        m_busObject = std::make_unique<PlaybackBusObject>(*this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &PlaybackManager::handleAppTerminated);
}

PlaybackManager::~PlaybackManager()
{
    // Media keys and MPRIS calls stop first: they yield into the command stream, which goes next. The
    // consumer finishes what was yielded; then the player stops and goes, with its MPRIS object.
    m_busObject.reset();
    m_player->detachRemoteCommands();
    m_commands.reset();
    m_player->pause();
    m_player->waitForPendingCommands();
    writePendingQueueSnapshot(); // its posted call would never run now
    // Events the player sends while it goes still find it in place (a plain reset() would clear the
    // pointer before the player's destructor runs).
    delete m_player.get();
    (void)m_player.release();
}

// --- The command stream -----------------------------------------------------------------------------------

void PlaybackManager::yield(PlayerCommand command)
{
    // The command moves into the job, so the caller need not keep its item lists. The job may use
    // `this` because the destructor lets the queue finish before it takes the player apart.
    m_commands->post([this, command = std::move(command)] { apply(command); });
}

void PlaybackManager::apply(const PlayerCommand& command)
{
    using K = PlayerCommand::Kind;
    switch (command.kind) {
    case K::PlayItems: m_player->play(command.items, command.index); break;
    case K::PlayShuffle: m_player->playShuffled(command.items); break;
    case K::Seek:
        // A seek moves the position and leaves the status as it was: a paused player stays paused.
        m_player->seek(command.position, m_player->playbackStatus() != player::PlaybackStatus::Paused);
        break;
    case K::RestoreQueue: m_player->load(command.items, command.upNext, command.index, command.position); break;
    case K::SkipForward: m_player->next(command.count); break;
    case K::SkipToItem:
        // Checked against the queue as it is now: the list the click was made on may have moved since.
        if (const int count = skipCount(m_player->upNextItems(), m_player->upcomingItems(), command.itemId, command.count))
            m_player->next(count);
        break;
    case K::Play: m_player->play(); break;
    case K::Pause: m_player->pause(); break;
    case K::SkipBackward: m_player->previous(); break;
    case K::PlayFromList: applyPlayFromList(command); break;
    }
    // One command at a time: the next one is taken once this one has run and its events are out.
    m_player->waitForPendingCommands();
}

void PlaybackManager::applyPlayFromList(const PlayerCommand& command)
{
    // Library-sized lists take a while to read: the track plays first, and commands yielded meanwhile
    // wait for the rest, so a Next goes where it would have gone.
    std::vector<model::TrackQueueEntry> entries;
    std::optional<player::SorvelPlayerItem> first;
    try {
        // This runs on the command queue, so it reads through a store connection of its own,
        // opened at the first use and kept for later lists.
        if (!m_listStore)
            m_listStore = m_persistence.openConnection();
        if (const auto track = m_listStore->reads().track(command.itemId); track && track->id)
            first = item(*track);
        if (!first) {
            SLOG(log(), warn, "playFromList: the track is not stored", {{"id", command.itemId.toStdString()}});
            return;
        }
        // A queue of just this one track, so sound need not wait for the list. The wait below
        // makes sure it stands before completeQueue() is called on it.
        m_player->play({*first}, 0);
        m_player->waitForPendingCommands();
        entries = m_listStore->reads().queueEntries(command.list);
    } catch (const std::exception& e) {
        SLOG(log(), error, std::string("playFromList: the list could not be read, error=") + e.what(),
             {{"id", command.itemId.toStdString()}});
        // Where the read failed decides what is left: before play() the player has not been
        // touched, after it the track goes on playing alone.
        return;
    }
    // The store may have moved on since the list was shown: the track's first place when it is not
    // where it was expected.
    int start = -1;
    // The expected place wins only if the track still stands there. In [x, y, x] a click on the
    // last x (index 2) gives 2; with an expected index of 1 the loop below settles on 0.
    if (command.index >= 0 && command.index < int(entries.size()) && entries[std::size_t(command.index)].item.id == command.itemId)
        start = command.index;
    // Does not run at all when the expected place was right, and ends at the first match.
    for (int i = 0; start < 0 && i < int(entries.size()); ++i)
        if (entries[std::size_t(i)].item.id == command.itemId)
            start = i;
    if (start < 0) {
        SLOG(log(), warn, "playFromList: the track is no longer in the list, it plays alone", {{"id", command.itemId.toStdString()}});
        return;
    }
    // As play(): ignored tracks are left out, except the one started from.
    std::vector<player::SorvelPlayerItem> items;
    items.reserve(entries.size());
    // Counts kept entries only, so it can be lower than `start`. With five entries of which 0 and
    // 2 are ignored and `start` 3, the kept ones are 1, 3 and 4, and the index becomes 1.
    int index = 0;
    for (int i = 0; i < int(entries.size()); ++i) {
        auto& entry = entries[std::size_t(i)];
        if (entry.item.id.isEmpty() || (entry.isIgnored && i != start))
            continue;
        if (i == start) {
            index = int(items.size());
            entry.item = *first; // the item that plays, whatever the list read of it
        }
        // Entries are not read again after their turn in this loop, so the items can be moved out.
        items.push_back(std::move(entry.item));
    }
    if (!m_player->completeQueue(items, index))
        SLOG(log(), info, "playFromList: the queue changed before its list was read, left as it is", {});
}

void PlaybackManager::whenPlaybackStarts(std::function<void(std::optional<QString> failure)> done)
{
    // Behind the commands yielded so far: once they have run on the player and its events are out, the
    // job runs here.
    new PlaybackStartWatch(*this, std::move(done), [this](std::function<void()> job) {
        m_commands->post([this, job = std::move(job)] {
            m_player->waitForPendingCommands();
            // Posted only after the wait, so what the player's events posted to this object by
            // then is ahead of the job.
            postTo(this, job, Qt::QueuedConnection);
        });
    });
}

void PlaybackManager::waitForCommands()
{
    // The order follows the way events travel: commands feed the player, the player's events post
    // to this object, and the posts are delivered last. In another order, work from an earlier
    // stage could still be under way on return.
    m_commands->drain();
    m_player->waitForPendingCommands();
    QCoreApplication::sendPostedEvents(this);
}

void PlaybackManager::waitForCacheTasks() { m_player->waitForCacheTasks(); }

// --- User-facing operations ---------------------------------------------------------------------------------

void PlaybackManager::play(const std::vector<model::Track>& tracks, int startIndex, const std::optional<PlayingBackFrom>& from)
{
    // Also covers an empty list, for which no index is in range.
    if (startIndex < 0 || startIndex >= int(tracks.size()))
        return;
    std::vector<player::SorvelPlayerItem> items;
    int index = 0;
    for (int i = 0; i < int(tracks.size()); ++i) {
        const auto& track = tracks[std::size_t(i)];
        // The track the user started from is kept even when it is ignored; the other ignored ones
        // drop out.
        if (!track.id || (track.isIgnored && i != startIndex))
            continue;
        // The place in the shortened list: if tracks 0 and 1 are dropped and `startIndex` is 2,
        // the index is 0.
        if (i == startIndex)
            index = int(items.size());
        items.push_back(item(track));
    }
    if (items.empty())
        return;
    yield(PlayerCommand::playItems(std::move(items), index));
    m_playingBackFrom = from;
    // The source is held twice: m_playingBackFrom without a lock, and this copy under the mutex
    // that guards the event state.
    std::lock_guard lock{m_eventMutex};
    m_eventSource = from;
}

void PlaybackManager::play(const QString& trackId, const model::FetchRequest& list, int expectedIndex,
                           const std::optional<PlayingBackFrom>& from)
{
    yield(PlayerCommand::playFromList(trackId, list, expectedIndex));
    m_playingBackFrom = from;
    std::lock_guard lock{m_eventMutex};
    m_eventSource = from;
}

void PlaybackManager::shuffle(const std::vector<model::Track>& tracks, const std::optional<PlayingBackFrom>& from)
{
    std::vector<player::SorvelPlayerItem> items;
    // There is no chosen track here, so ignored ones are left out without exception.
    for (const auto& track : tracks)
        if (track.id && !track.isIgnored)
            items.push_back(item(track));
    yield(PlayerCommand::playShuffle(std::move(items)));
    m_playingBackFrom = from;
    std::lock_guard lock{m_eventMutex};
    m_eventSource = from;
}

void PlaybackManager::restoreQueue(const std::vector<model::Track>& items, const std::vector<model::Track>& upNext, int index,
                                   double position)
{
    SLOG(log(), debug,
         "restoreQueue: duration=" + std::to_string(position) + " index=" + std::to_string(index)
             + " items.count=" + std::to_string(items.size()) + " upNext.count=" + std::to_string(upNext.size()),
         {});
    yield(PlayerCommand::restoreQueue(itemsOf(items), itemsOf(upNext), index, position));
}

bool PlaybackManager::restoreSavedQueue(model::Store& store)
{
    // A queue that already exists wins over the saved one.
    if (m_player->hasPlaybackQueue())
        return false;
    const auto snapshot = m_settings.value(model::keys::playbackQueueSnapshot);
    if (!snapshot)
        return false;
    const auto plan = planQueueRestore(store, *snapshot);
    if (!plan)
        return false;
    restoreQueue(plan->items, plan->upNext, plan->index, plan->positionSeconds);
    // True says that the restore has been yielded, not that the player has loaded it yet.
    return true;
}

void PlaybackManager::togglePlayPause()
{
    switch (m_player->playbackStatus()) {
    case player::PlaybackStatus::Paused: yield(PlayerCommand::play()); break;
    case player::PlaybackStatus::Playing:
    case player::PlaybackStatus::Loading: yield(PlayerCommand::pause()); break;
    }
}

// Appends to the player's queue directly, so it does not wait for commands yielded before it.
void PlaybackManager::enqueue(const std::vector<model::Track>& tracks) { m_player->append(itemsOf(tracks)); }

void PlaybackManager::toggleShuffle()
{
    setShuffleMode(m_shuffleMode == player::ShuffleMode::Off ? player::ShuffleMode::Items : player::ShuffleMode::Off);
}

void PlaybackManager::setRepeatMode(player::RepeatMode mode)
{
    // A call from another thread, such as the media controls', is posted over, so the comparison,
    // the change and the signal happen on this object's thread. Such a caller returns before the
    // mode has changed.
    if (QThread::currentThread() != thread()) {
        postTo(
            this, [this, mode] { setRepeatMode(mode); }, Qt::QueuedConnection);
        return;
    }
    if (mode == m_repeatMode)
        return;
    m_repeatMode = mode;
    m_player->setRepeatMode(mode);
    emit modesChanged();
}

void PlaybackManager::setShuffleMode(player::ShuffleMode mode)
{
    if (QThread::currentThread() != thread()) {
        postTo(
            this, [this, mode] { setShuffleMode(mode); }, Qt::QueuedConnection);
        return;
    }
    // The mode goes to the player in any case; only the signal is held back when nothing changed
    // here.
    const bool changed = mode != m_shuffleMode;
    m_shuffleMode = mode;
    m_player->setShuffleMode(mode); // the player ignores a mode it already has
    if (changed)
        emit modesChanged();
}

void PlaybackManager::setVolume(float volume)
{
    // Limited once for both, so the player and the stored setting get the same value.
    const float clamped = std::clamp(volume, 0.0f, 1.0f);
    m_player->setVolume(clamped);
    m_settings.setValue(model::keys::volume, clamped);
}

bool PlaybackManager::likeCurrentTrack()
{
    if (!m_currentTrackId)
        return false;
    const QString id = *m_currentTrackId;
    // A handler takes the place of the whole store path below. True then means that the track was
    // passed on to it, not that a flag was stored.
    if (m_likeHandler) {
        m_likeHandler(id);
        return true;
    }
    bool favorite = false;
    try {
        auto& store = m_persistence.store();
        const auto track = store.reads().track(id);
        if (!track)
            return false;
        // Flipped from the flag as stored, since the copy in m_currentTrack may be behind it.
        favorite = !track->isFavorite;
        if (!store.localEdits().setFavorite(model::Entity::Track, id, favorite, QDateTime::currentDateTimeUtc()))
            return false;
        // Brings the media controls and the held track up to date before the push and the signal,
        // so slots of the signal find them in step.
        favoriteDidChange(id, favorite);
    } catch (const std::exception& e) {
        SLOG(log(), error, std::string("like failed, error=") + e.what(), {{"id", id.toStdString()}});
        return false;
    }
    // Reached only once the edit is stored. The pusher is optional; the flag and the signal do not
    // depend on it.
    if (m_options.pusher)
        m_options.pusher->pushRemoteEvents();
    emit currentTrackFavoriteChanged(id, favorite);
    return true;
}

void PlaybackManager::setLikeHandler(std::function<void(const QString& trackId)> handler) { m_likeHandler = std::move(handler); }

void PlaybackManager::favoriteDidChange(const QString& trackId, bool favorite)
{
    // An empty m_currentTrackId is unequal to any id, so this also returns when nothing is
    // current.
    if (m_currentTrackId != trackId)
        return;
    m_player->nowPlaying().updateCommands([favorite](player::RemoteCommandState& c) { c.likeActive = favorite; });
    // The id can be known without a track being held. Comparing the flag first avoids a
    // currentTrackChanged() that would tell nothing new.
    if (m_currentTrack && m_currentTrack->isFavorite != favorite) {
        m_currentTrack->isFavorite = favorite;
        emit currentTrackChanged();
    }
}

void PlaybackManager::handleAppTerminated()
{
    std::optional<QString> current;
    {
        // Held just for the copy; the report below is made without this lock.
        std::lock_guard lock{m_eventMutex};
        current = m_eventCurrentId;
    }
    m_reports.reportPlaybackStopped(current, reportState());
    writePendingQueueSnapshot(); // the event loop takes no more posted calls
    // Delivers what has been posted to the reports object, so that the idle test below takes the
    // stopped report into account.
    QCoreApplication::sendPostedEvents(&m_reports);
    // Needed as well as the loop: with nothing to send, no idle() would come and quitting would
    // take the full 2000 ms.
    if (m_reports.isIdle())
        return;
    // The stopped report gets a short, bounded chance to reach the server before the process ends.
    QEventLoop loop;
    connect(&m_reports, &PlayStateReports::idle, &loop, &QEventLoop::quit);
    // Whichever comes first ends the loop. With the loop as its context, the timer cannot fire
    // into it after it is gone.
    QTimer::singleShot(kStoppedReportWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// --- Remote transport (MPRIS thread) ---------------------------------------------------------------------------

void PlaybackManager::play()
{
    // Does nothing while loading or playing, so a repeated Play from the media controls adds no
    // command.
    if (m_player->playbackStatus() == player::PlaybackStatus::Paused)
        yield(PlayerCommand::play());
}

void PlaybackManager::pause()
{
    // Acts only on the Playing status, whereas togglePlayPause() pauses during loading too.
    if (m_player->playbackStatus() == player::PlaybackStatus::Playing)
        yield(PlayerCommand::pause());
}

// Yields a plain pause, so this adds no command that empties the queue.
void PlaybackManager::stop() { yield(PlayerCommand::pause()); }
void PlaybackManager::next() { yield(PlayerCommand::skipForward(1)); }
void PlaybackManager::previous() { yield(PlayerCommand::skipBackward()); }

void PlaybackManager::seek(double offsetSeconds)
{
    // The offset is turned into a position at the time of the call and limited only at the start:
    // 10 seconds back from second 4 goes to 0.
    yield(PlayerCommand::seek(std::max(0.0, m_player->elapsedTime() + offsetSeconds)));
}

void PlaybackManager::setPosition(const QString& itemId, double seconds)
{
    const auto current = m_player->currentItem();
    // A position meant for an item that is no longer current is dropped, as it would otherwise
    // move within the next track.
    if (!current || current->id != itemId || seconds < 0)
        return;
    yield(PlayerCommand::seek(seconds));
}

// The cast picks the float overload, which limits and stores the value; passing the double on
// would call this function again without end.
void PlaybackManager::setVolume(double volume) { setVolume(float(volume)); }

void PlaybackManager::raise()
{
    // Remote calls come on another thread, so the signal is emitted from this object's thread
    // instead.
    postTo(
        this, [this] { emit raiseRequested(); }, Qt::QueuedConnection);
}

void PlaybackManager::quit()
{
    postTo(
        this, [this] { emit quitRequested(); }, Qt::QueuedConnection);
}

} // namespace sorvel::playback
