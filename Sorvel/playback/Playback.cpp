/*
 * Follows one PlaybackManager at a time and answers with neutral values while there is none. The
 * track and the has-next flag are cached here; the rest is asked of the manager, its player or the
 * settings on each call. Manager signals arrive through m_connections, refresh the cached values
 * and go out again as signals of this object, while store changes take a second path that replaces
 * the cached track without asking the manager. Transport commands are yielded into the manager's
 * command stream; queue edits, modes and equaliser calls go to the manager or its player directly.
 */
#include "Sorvel/playback/Playback.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "SorvelLog/Log.h"
#include "SorvelPlayer/SorvelPlayer.h"

#include <algorithm>

namespace sorvel::playback {

// An engaged result with an empty string means that no track was marked before, which differs from
// none (nothing changed). A mark on "a" that goes from playing to paused gives back "a", so the
// old and the new row are then the same.
std::optional<QString> PlayingMark::update(const QString& newTrackId, bool nowPlaying)
{
    if (newTrackId == trackId && nowPlaying == playing)
        return std::nullopt;
    QString old = std::exchange(trackId, newTrackId);
    playing = nowPlaying;
    return old;
}

ScopedConnections& ScopedConnections::operator=(ScopedConnections&& other) noexcept
{
    // Without this test a self-move would disconnect the very connections it is meant to keep.
    if (this != &other) {
        reset();
        // `other` is left with an empty list, so its destructor does not end the connections that
        // now belong here.
        m_connections = std::exchange(other.m_connections, {});
    }
    return *this;
}

void ScopedConnections::reset()
{
    for (const auto& connection : m_connections)
        QObject::disconnect(connection);
    m_connections.clear();
}

Playback::Playback(model::Settings& settings, model::PersistenceManager* persistence, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_persistence(persistence)
{
    // Settings holds the volume, so this signal does not depend on a manager and also goes out
    // while signed out.
    connect(&m_settings, &model::Settings::volumeChanged, this, [this] { emit volumeChanged(); });
    if (m_persistence)
        connect(m_persistence, &model::PersistenceManager::tablesChanged, this, &Playback::rereadTrack);
}

Playback::~Playback() = default;

void Playback::setManager(PlaybackManager* manager)
{
    if (manager == m_manager)
        return;
    // The old manager's connections end before the pointer changes, so none of its signals can set
    // off a refresh that reads the new one.
    m_connections.reset();
    // Switched before the refreshes below, which read through it. When the manager has been
    // destroyed it is null by then, and nothing reaches into the object that is going away.
    m_manager = manager;
    if (manager) {
        m_connections = ScopedConnections{{
            connect(manager, &PlaybackManager::currentTrackChanged, this,
                    [this] {
                        // The track comes first because refreshHasNext() looks at m_track.
                        refreshTrack();
                        refreshHasNext();
                    }),
            connect(manager, &PlaybackManager::trackStarted, this, &Playback::trackStarted),
            connect(manager, &PlaybackManager::playbackStatusChanged, this, &Playback::statusChanged),
            connect(manager, &PlaybackManager::modesChanged, this,
                    [this] {
                        emit modesChanged();
                        refreshHasNext(); // under repeat one the current item counts as the next
                    }),
            connect(manager, &PlaybackManager::queueItemsChanged, this,
                    [this] {
                        emit queueChanged();
                        refreshHasNext();
                    }),
            connect(manager, &PlaybackManager::elapsedSecondsChanged, this, &Playback::elapsedSecondsChanged),
            // A coordinator that goes without being replaced first (its player is gone by now).
            connect(manager, &QObject::destroyed, this, [this] { setManager(nullptr); }),
        }};
    }
    // Everything is announced again, with or without a manager, since each value may differ under
    // the new one. The track is refreshed before the has-next flag, which depends on it.
    refreshTrack();
    emit statusChanged();
    emit modesChanged();
    emit queueChanged();
    refreshHasNext();
}

QString Playback::trackId() const { return m_track && m_track->id ? *m_track->id : QString{}; }

player::PlaybackStatus Playback::status() const { return m_manager ? m_manager->playbackStatus() : player::PlaybackStatus::Paused; }

// The status alone is not enough: the player may be playing an item for which no track is held
// here, and no row could be marked for it.
bool Playback::isPlaying() const { return m_track && status() == player::PlaybackStatus::Playing; }

player::RepeatMode Playback::repeatMode() const { return m_manager ? m_manager->repeatMode() : player::RepeatMode::None; }

player::ShuffleMode Playback::shuffleMode() const { return m_manager ? m_manager->shuffleMode() : player::ShuffleMode::Off; }

int Playback::elapsedSeconds() const { return m_manager && m_track ? m_manager->elapsedSeconds() : 0; }

// Unlike elapsedSeconds() this does not ask for a current track; the player answers for whatever
// item it has.
double Playback::elapsedTime() const { return m_manager ? m_manager->player().elapsedTime() : 0.0; }

bool Playback::hasNextItem() const { return m_manager && m_manager->player().hasNextItem(); }

bool Playback::hasQueue() const { return m_manager && m_manager->player().hasPlaybackQueue(); }

float Playback::volume() const { return m_settings.value(model::keys::volume); }

float Playback::outputVolume() const { return m_manager ? m_manager->player().volume() : 1.0f; }

std::vector<player::SorvelPlayerItem> Playback::upNextItems() const
{
    return m_manager ? m_manager->upNextItems() : std::vector<player::SorvelPlayerItem>{};
}

std::vector<player::SorvelPlayerItem> Playback::upcomingItems() const
{
    return m_manager ? m_manager->upcomingItems() : std::vector<player::SorvelPlayerItem>{};
}

std::vector<player::SorvelPlayerItem> Playback::historyItems() const
{
    return m_manager ? m_manager->player().historyItems() : std::vector<player::SorvelPlayerItem>{};
}

std::optional<player::SorvelPlayerItem> Playback::currentItem() const
{
    return m_manager ? m_manager->player().currentItem() : std::nullopt;
}

ScopedConnections Playback::followPlaying(QObject* context, std::function<void(const QString&, bool)> changed)
{
    // Each connection holds its own copy of `changed`, so state the callable keeps by value is not
    // shared between the calls; capture by reference or pointer what must be.
    const auto update = [this, changed = std::move(changed)] { changed(trackId(), isPlaying()); };
    ScopedConnections connections{
        {connect(this, &Playback::trackChanged, context, update), connect(this, &Playback::statusChanged, context, update)}};
    update();
    // The caller has to keep the returned object: its destructor disconnects both, so dropping it
    // leaves only the one call made above.
    return connections;
}

std::uint64_t Playback::framesRendered() const { return m_manager ? m_manager->player().framesRendered() : 0; }

void Playback::play()
{
    if (m_manager)
        m_manager->yield(PlayerCommand::play());
}

void Playback::pause()
{
    if (m_manager)
        m_manager->yield(PlayerCommand::pause());
}

void Playback::playPause()
{
    // The choice is made from the status at the time of the call, not when the command comes to
    // run.
    if (m_manager)
        m_manager->yield(status() == player::PlaybackStatus::Paused ? PlayerCommand::play() : PlayerCommand::pause());
}

void Playback::seek(double seconds)
{
    if (m_manager)
        m_manager->yield(PlayerCommand::seek(seconds));
}

void Playback::skipForward(int count)
{
    if (m_manager)
        m_manager->yield(PlayerCommand::skipForward(count));
}

void Playback::skipBackward()
{
    if (m_manager)
        m_manager->yield(PlayerCommand::skipBackward());
}

void Playback::skipTo(const QString& itemId, int offset)
{
    if (m_manager)
        m_manager->yield(PlayerCommand::skipTo(itemId, offset));
}

void Playback::toggleShuffle()
{
    if (m_manager)
        m_manager->toggleShuffle();
}

void Playback::setShuffleMode(player::ShuffleMode mode)
{
    if (m_manager)
        m_manager->setShuffleMode(mode);
}

void Playback::setRepeatMode(player::RepeatMode mode)
{
    if (m_manager)
        m_manager->setRepeatMode(mode);
}

void Playback::setVolume(float volume)
{
    if (m_manager) {
        m_manager->setVolume(volume); // the player first, then the setting
        return;
    }
    // The manager limits the value itself; on this path nothing else does, so 1.4 is stored as 1.
    m_settings.setValue(model::keys::volume, std::clamp(volume, 0.0f, 1.0f));
}

void Playback::playNext(const model::Track& track)
{
    // This edits the player's queue at once and does not pass through the command stream, so
    // commands yielded earlier may still be waiting. A track without an id is ignored.
    if (m_manager && track.id)
        m_manager->player().playNext(PlaybackManager::item(track));
}

void Playback::playLater(const model::Track& track)
{
    if (m_manager && track.id)
        m_manager->player().playLater(PlaybackManager::item(track));
}

void Playback::clearUpNext()
{
    if (m_manager)
        m_manager->player().clearUpNext();
}

bool Playback::removeQueued(int row, const QString& itemId)
{
    if (!m_manager || row < 0)
        return false;
    // Fetched once and used for both the id check and the removal, so both speak of the same item
    // even if the lists are published anew in between.
    const auto& upNext = m_manager->upNextItems();
    const auto& upcoming = m_manager->upcomingItems();
    // The cast relies on the test for a negative row above, as -1 would become a huge index.
    const auto index = std::size_t(row);
    if (index < upNext.size())
        return upNext[index].id == itemId && m_manager->player().removeUpNextItem(row, upNext[index]);
    // Rows go on from the up-next list into the upcoming items: with 3 items up next, row 4 is
    // upcoming item 1, the second one.
    const std::size_t rest = index - upNext.size();
    if (rest < upcoming.size())
        return upcoming[rest].id == itemId && m_manager->player().removeUpcomingItem(int(rest), upcoming[rest]);
    return false;
}

std::optional<PlayingBackFrom> Playback::playingBackFrom() const { return m_manager ? m_manager->playingBackFrom() : std::nullopt; }

std::optional<player::Equalizer> Playback::equalizer() const
{
    return m_manager ? std::optional{m_manager->player().equalizer()} : std::nullopt;
}

void Playback::setEqualizer(const player::Equalizer& equalizer)
{
    if (m_manager)
        m_manager->player().setEqualizer(equalizer);
}

void Playback::setGainNormalizerBypass(bool bypass)
{
    if (m_manager)
        m_manager->player().setGainNormalizerBypass(bypass);
}

bool Playback::gainNormalizerBypassed() const { return m_manager && m_manager->player().gainNormalizer().bypass(); }

void Playback::prepareDecoders()
{
    if (m_manager)
        m_manager->player().prepareDecoders();
}

void Playback::waitForCommands()
{
    if (m_manager)
        m_manager->waitForCommands();
}

void Playback::refreshTrack()
{
    const auto track = m_manager ? m_manager->currentTrack() : std::nullopt;
    // Taken before m_track is replaced, as favorite() reads it from there.
    const bool wasFavorite = favorite();
    m_track = track;
    emit trackChanged();
    // elapsedSeconds() is 0 without a track, so a change of track can change it even when the
    // manager sends no tick.
    emit elapsedSecondsChanged();
    if (favorite() != wasFavorite)
        emit favoriteChanged();
}

void Playback::refreshHasNext()
{
    // Under repeat all the last item goes on to the first; under repeat one the current item plays again. The
    // mode decides also while nothing is current (a queue that ended, one not started yet).
    // (The player is asked only while a track is current: a manager going away has no player left.)
    const bool hasNext =
        m_manager && (m_manager->repeatMode() != player::RepeatMode::None || (m_track && m_manager->player().hasNextItem()));
    // Called after many events that leave the answer as it was; the signal goes out only when the
    // flag flips.
    if (hasNext == m_hasNext)
        return;
    // Stored before the signal, so slots that call hasNext() see the new value.
    m_hasNext = hasNext;
    emit hasNextChanged();
}

void Playback::rereadTrack(const model::StoreChange& change)
{
    // The slot is connected only when there is a persistence manager, so m_persistence needs no
    // test here.
    if (!m_track || !m_track->id || !change.touches({QStringLiteral("tracks")}))
        return;
    try {
        // m_track is assigned only after the read has succeeded: if it throws, the copy held so
        // far stays.
        const auto stored = m_persistence->store().reads().track(*m_track->id);
        // A track no longer in the store keeps its last known values while it is current.
        if (!stored)
            return;
        const bool wasFavorite = favorite();
        m_track = stored;
        emit trackChanged();
        if (favorite() != wasFavorite)
            emit favoriteChanged();
    } catch (const std::exception& e) {
        static const auto log = log::logger("Playback");
        log->error("the current track could not be read again, error={}", e.what());
    }
}

} // namespace sorvel::playback
