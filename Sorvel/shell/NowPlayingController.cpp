/*
 * Presents the playback to QML as one object: the getters read the current state from Playback at
 * each call, and the signals passed on from it tell bindings when to read again. No copy of the
 * track is kept here, so nothing can drift from the playback. Transport commands go straight to
 * Playback, the favourite edit and the closing of sheets go through the functions in
 * NowPlayingActions, and album pages are pushed through the RouteManager. Playback and
 * RouteManager are held by reference and must outlive the controller.
 */
#include "Sorvel/shell/NowPlayingController.h"

#include "BlurhashImage/ArtworkSource.h"
#include "Sorvel/playback/Playback.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/shell/RouteManager.h"
#include "SorvelLog/Log.h"

#include <QCoreApplication>

namespace sorvel::shell {

namespace {

// Top level: started by a click and never awaited, so it catches everything.
QCoro::Task<> toggleFavoriteOf(session::AppState* appState, model::Track track)
{
    try {
        // The flag is read before the track is moved from. The track is a by-value parameter, so
        // it lives in the coroutine frame and does not depend on the caller's track while the edit
        // is awaited.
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
    // Keeps the address of appState, so the app state must outlive each copy of the function. The
    // task is dropped: the edit runs up to its first suspension inside the call and goes on later
    // by itself.
    return [app = &appState](const model::Track& track) { toggleFavoriteOf(app, track); };
}

NowPlayingController::NowPlayingController(playback::Playback& playback, RouteManager& routes, NowPlayingActions actions,
                                           QObject* parent)
    : QObject(parent)
    , m_playback(playback)
    , m_routes(routes)
    , m_actions(std::move(actions))
{
    using playback::Playback;
    // Signal to signal, without a slot in between. Position, status and modes have signals of
    // their own, so a tick of the elapsed time does not make QML read the title and artwork again.
    connect(&m_playback, &Playback::trackChanged, this, &NowPlayingController::trackChanged);
    connect(&m_playback, &Playback::trackStarted, this, &NowPlayingController::trackStarted);
    connect(&m_playback, &Playback::statusChanged, this, &NowPlayingController::statusChanged);
    connect(&m_playback, &Playback::modesChanged, this, &NowPlayingController::modesChanged);
    connect(&m_playback, &Playback::elapsedSecondsChanged, this, &NowPlayingController::elapsedSecondsChanged);
    connect(&m_playback, &Playback::hasNextChanged, this, &NowPlayingController::hasNextChanged);
    connect(&m_playback, &Playback::volumeChanged, this, &NowPlayingController::volumeChanged);
    connect(&m_playback, &Playback::favoriteChanged, this, &NowPlayingController::favoriteChanged);
}

const std::optional<model::Track>& NowPlayingController::track() const { return m_playback.track(); }
bool NowPlayingController::hasTrack() const { return track().has_value(); }
bool NowPlayingController::hasNext() const { return m_playback.hasNext(); }
bool NowPlayingController::favorite() const { return m_playback.favorite(); }

QString NowPlayingController::trackId() const { return track() ? track()->idInContext() : QString(); }
QString NowPlayingController::title() const { return track() ? track()->displayName() : QString(); }

QString NowPlayingController::artist() const
{
    // No track gives an empty string, a track without artist text the translated placeholder, so
    // nothing playing can be told from an unnamed artist.
    if (!track())
        return {};
    const QString text = track()->artistsText();
    return text.isEmpty() ? QCoreApplication::translate("Placeholders", "Unknown artist") : text;
}

QString NowPlayingController::albumId() const
{
    // Empty when the track, its album or the album's id is missing; navigateToAlbum ignores an
    // empty id, so the result can be passed to it unchecked.
    return track() && track()->album ? track()->album->id.value_or(QString()) : QString();
}

QString NowPlayingController::albumTitle() const { return track() ? track()->albumName() : QString(); }

QUrl NowPlayingController::artworkSource() const
{
    return track() ? blurhashimage::artworkSource(track()->imageItemId(), track()->imageTag()) : QUrl();
}

QString NowPlayingController::blurhash() const { return track() ? track()->imageBlurhash().value_or(QString()) : QString(); }

double NowPlayingController::duration() const { return track() ? double(track()->durationInSeconds) : 0.0; }

int NowPlayingController::elapsedSeconds() const { return m_playback.elapsedSeconds(); }

NowPlayingController::Status NowPlayingController::status() const
{
    switch (m_playback.status()) {
    case player::PlaybackStatus::Playing: return Status::Playing;
    case player::PlaybackStatus::Loading: return Status::Loading;
    case player::PlaybackStatus::Paused: break;
    }
    return Status::Paused;
}

NowPlayingController::RepeatMode NowPlayingController::repeatMode() const
{
    switch (m_playback.repeatMode()) {
    case player::RepeatMode::All: return RepeatMode::All;
    case player::RepeatMode::One: return RepeatMode::One;
    case player::RepeatMode::None: break;
    }
    return RepeatMode::None;
}

bool NowPlayingController::shuffling() const { return m_playback.shuffleMode() == player::ShuffleMode::Items; }

float NowPlayingController::volume() const { return m_playback.volume(); }

double NowPlayingController::currentDuration() const { return m_playback.elapsedTime(); }

void NowPlayingController::play() { m_playback.play(); }
void NowPlayingController::pause() { m_playback.pause(); }
void NowPlayingController::seek(double seconds) { m_playback.seek(seconds); }
void NowPlayingController::forward() { m_playback.skipForward(1); }
void NowPlayingController::backward() { m_playback.skipBackward(); }
void NowPlayingController::toggleShuffle() { m_playback.toggleShuffle(); }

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
    if (!m_playback.hasSession())
        return;
    // Indexed by this class's own RepeatMode, so the order must stay None, All, One as in that
    // enum. From All, nextRepeatMode gives One, which is index 2, and the player is set to One.
    static constexpr player::RepeatMode kModes[] = {player::RepeatMode::None, player::RepeatMode::All, player::RepeatMode::One};
    m_playback.setRepeatMode(kModes[int(nextRepeatMode(repeatMode()))]);
}

void NowPlayingController::toggleFavorite()
{
    // The action may be an empty std::function, and calling one would throw
    // std::bad_function_call.
    if (!track() || !m_actions.toggleFavorite)
        return;
    m_actions.toggleFavorite(*track());
}

void NowPlayingController::adjustVolume(float volume) { m_playback.setVolume(volume); }

void NowPlayingController::navigateToAlbum(const QString& albumId)
{
    if (albumId.isEmpty())
        return;
    // The sheets close before the page is pushed, so the album does not open behind one.
    // closeSheets may be empty; the navigation happens all the same.
    if (m_actions.closeSheets)
        m_actions.closeSheets();
    m_routes.navigate(ActiveView::album(std::nullopt, albumId, std::nullopt));
}

} // namespace sorvel::shell
