#include "Sorvel/shell/NowPlayingController.h"

#include "BlurhashImage/ArtworkSource.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/shell/CurrentPlayback.h"
#include "Sorvel/shell/RouteManager.h"
#include "SorvelLog/Log.h"
#include "SorvelPlayer/SorvelPlayer.h"

#include <QCoreApplication>

namespace sorvel::shell {

using playback::PlayerCommand;

namespace {

// Top level: started by a click and never awaited, so it catches everything.
QCoro::Task<> toggleFavoriteOf(session::AppState* appState, model::Track track)
{
    try {
        if (track.isFavorite)
            co_await appState->unfavorite(std::move(track));
        else
            co_await appState->favorite(std::move(track));
    } catch (const std::exception& e) {
        static const auto log = log::logger("NowPlayingController");
        log->error("the favourite could not be changed, error={}", e.what());
    }
}

} // namespace

std::function<void(const model::Track&)> NowPlayingActions::appStateFavoriteToggle(session::AppState& appState)
{
    return [app = &appState](const model::Track& track) { toggleFavoriteOf(app, track); };
}

NowPlayingController::NowPlayingController(CurrentPlayback& playback, model::Settings& settings, RouteManager& routes,
                                           NowPlayingActions actions, model::PersistenceManager* persistence,
                                           QObject* parent)
    : QObject(parent)
    , m_playback(playback)
    , m_settings(settings)
    , m_routes(routes)
    , m_actions(std::move(actions))
    , m_persistence(persistence)
{
    connect(&m_playback, &CurrentPlayback::trackChanged, this, [this] {
        refreshTrack();
        refreshHasNext();
    });
    connect(&m_playback, &CurrentPlayback::statusChanged, this, &NowPlayingController::statusChanged);
    connect(&m_playback, &CurrentPlayback::modesChanged, this, [this] {
        emit modesChanged();
        refreshHasNext();   // under repeat one the current item counts as the next
    });
    connect(&m_playback, &CurrentPlayback::queueChanged, this, &NowPlayingController::refreshHasNext);
    connect(&m_playback, &CurrentPlayback::elapsedSecondsChanged, this, &NowPlayingController::elapsedSecondsChanged);
    connect(&m_settings, &model::Settings::volumeChanged, this, [this] { emit volumeChanged(); });
    if (m_persistence)
        connect(m_persistence, &model::PersistenceManager::tablesChanged, this, &NowPlayingController::rereadTrack);
    refreshTrack();
    refreshHasNext();
}

QString NowPlayingController::trackId() const { return m_track ? m_track->idInContext() : QString(); }
QString NowPlayingController::title() const { return m_track ? m_track->displayName() : QString(); }

QString NowPlayingController::artist() const
{
    if (!m_track)
        return {};
    const QString text = m_track->artistsText();
    return text.isEmpty() ? QCoreApplication::translate("Placeholders", "Unknown artist") : text;
}

QString NowPlayingController::albumId() const
{
    return m_track && m_track->album ? m_track->album->id.value_or(QString()) : QString();
}

QString NowPlayingController::albumTitle() const { return m_track ? m_track->albumName() : QString(); }

QUrl NowPlayingController::artworkSource() const
{
    return m_track ? blurhashimage::artworkSource(m_track->imageItemId(), m_track->imageTag()) : QUrl();
}

QString NowPlayingController::blurhash() const
{
    return m_track ? m_track->imageBlurhash().value_or(QString()) : QString();
}

double NowPlayingController::duration() const
{
    return m_track ? double(m_track->durationInSeconds) : 0.0;
}

int NowPlayingController::elapsedSeconds() const
{
    return m_playback.manager() && m_track ? m_playback.manager()->elapsedSeconds() : 0;
}

NowPlayingController::Status NowPlayingController::status() const
{
    if (!m_playback.manager())
        return Status::Paused;
    switch (m_playback.manager()->playbackStatus()) {
    case player::PlaybackStatus::Playing: return Status::Playing;
    case player::PlaybackStatus::Loading: return Status::Loading;
    case player::PlaybackStatus::Paused: break;
    }
    return Status::Paused;
}

NowPlayingController::RepeatMode NowPlayingController::repeatMode() const
{
    if (!m_playback.manager())
        return RepeatMode::None;
    switch (m_playback.manager()->repeatMode()) {
    case player::RepeatMode::All: return RepeatMode::All;
    case player::RepeatMode::One: return RepeatMode::One;
    case player::RepeatMode::None: break;
    }
    return RepeatMode::None;
}

bool NowPlayingController::shuffling() const
{
    return m_playback.manager() && m_playback.manager()->shuffleMode() == player::ShuffleMode::Items;
}

float NowPlayingController::volume() const
{
    return m_settings.value(model::keys::volume);
}

double NowPlayingController::currentDuration() const
{
    return m_playback.manager() ? m_playback.manager()->player().elapsedTime() : 0.0;
}

void NowPlayingController::play()
{
    if (auto* manager = m_playback.manager())
        manager->yield(PlayerCommand::play());
}

void NowPlayingController::pause()
{
    if (auto* manager = m_playback.manager())
        manager->yield(PlayerCommand::pause());
}

void NowPlayingController::seek(double seconds)
{
    if (auto* manager = m_playback.manager())
        manager->yield(PlayerCommand::seek(seconds));
}

void NowPlayingController::forward()
{
    if (auto* manager = m_playback.manager())
        manager->yield(PlayerCommand::skipForward(1));
}

void NowPlayingController::backward()
{
    if (auto* manager = m_playback.manager())
        manager->yield(PlayerCommand::skipBackward());
}

void NowPlayingController::toggleShuffle()
{
    if (auto* manager = m_playback.manager())
        manager->toggleShuffle();
}

NowPlayingController::RepeatMode NowPlayingController::nextRepeatMode(RepeatMode mode)
{
    switch (mode) {
    case RepeatMode::None: return RepeatMode::All;
    case RepeatMode::All: return RepeatMode::One;
    case RepeatMode::One: break;
    }
    return RepeatMode::None;
}

void NowPlayingController::toggleRepeat()
{
    auto* manager = m_playback.manager();
    if (!manager)
        return;
    static constexpr player::RepeatMode kModes[] = {player::RepeatMode::None, player::RepeatMode::All, player::RepeatMode::One};
    manager->setRepeatMode(kModes[int(nextRepeatMode(repeatMode()))]);
}

void NowPlayingController::toggleFavorite()
{
    if (!m_track || !m_actions.toggleFavorite)
        return;
    m_actions.toggleFavorite(*m_track);
}

void NowPlayingController::adjustVolume(float volume)
{
    if (auto* manager = m_playback.manager()) {
        manager->setVolume(volume);   // the player first, then the setting
        return;
    }
    m_settings.setValue(model::keys::volume, std::clamp(volume, 0.0f, 1.0f));
}

void NowPlayingController::navigateToAlbum(const QString& albumId)
{
    if (albumId.isEmpty())
        return;
    if (m_actions.closeSheets)
        m_actions.closeSheets();
    m_routes.navigate(ActiveView::album(std::nullopt, albumId, std::nullopt));
}

void NowPlayingController::refreshTrack()
{
    auto* manager = m_playback.manager();
    const auto track = manager ? manager->currentTrack() : std::nullopt;
    const bool wasFavorite = favorite();
    m_track = track;
    emit trackChanged();
    emit elapsedSecondsChanged();
    if (favorite() != wasFavorite)
        emit favoriteChanged();
}

void NowPlayingController::refreshHasNext()
{
    auto* manager = m_playback.manager();
    // Under repeat all the last item goes on to the first; under repeat one the current item plays again. The
    // mode decides also while nothing is current (a queue that ended, one not started yet).
    // (The player is asked only while a track is current: a manager going away has no player left.)
    const bool hasNext = manager
        && (manager->repeatMode() != player::RepeatMode::None || (m_track && manager->player().hasNextItem()));
    if (hasNext == m_hasNext)
        return;
    m_hasNext = hasNext;
    emit hasNextChanged();
}

void NowPlayingController::rereadTrack(const model::StoreChange& change)
{
    if (!m_track || !m_track->id || !change.touches({QStringLiteral("tracks")}))
        return;
    try {
        const auto stored = m_persistence->store().track(*m_track->id);
        if (!stored)
            return;
        const bool wasFavorite = favorite();
        m_track = stored;
        emit trackChanged();
        if (favorite() != wasFavorite)
            emit favoriteChanged();
    } catch (const std::exception& e) {
        static const auto log = log::logger("NowPlayingController");
        log->error("the current track could not be read again, error={}", e.what());
    }
}

} // namespace sorvel::shell
