/*
 * Translates the playback's state into the titles, enabled flags and picker numbers of a menu, and
 * the menu's choices back into playback commands. Nothing is cached: the getters ask the playback
 * on each call, and four of its signals are joined into changed(), which makes QML read them
 * again. Commands check the same conditions as the enabled flags, so a call that slips past a
 * disabled entry does nothing.
 */
#include "Sorvel/shell/ControlsMenuModel.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/playback/Playback.h"

#include <algorithm>
#include <cmath>

namespace sorvel::shell {

ControlsMenuModel::ControlsMenuModel(playback::Playback& playback, model::Settings& settings, QObject* parent)
    : QObject(parent)
    , m_playback(playback)
    , m_settings(settings)
{
    using playback::Playback;
    // The array deduces one element type, so a signal added here needs the same signature as the
    // others.
    for (auto signal : {&Playback::trackChanged, &Playback::statusChanged, &Playback::modesChanged, &Playback::queueChanged})
        connect(&m_playback, signal, this, &ControlsMenuModel::changed);
}

QString ControlsMenuModel::playPauseTitle() const
{
    if (m_playback.hasSession() && m_playback.status() != player::PlaybackStatus::Paused)
        return tr("Pause");
    return tr("Play");
}

bool ControlsMenuModel::hasTrack() const { return m_playback.track().has_value(); }

bool ControlsMenuModel::nextEnabled() const { return m_playback.hasNextItem(); }

int ControlsMenuModel::shuffleMode() const { return m_playback.shuffleMode() == player::ShuffleMode::Items ? 1 : 0; }

int ControlsMenuModel::repeatMode() const
{
    switch (m_playback.repeatMode()) {
    case player::RepeatMode::All: return 1;
    case player::RepeatMode::One: return 2;
    case player::RepeatMode::None: break;
    }
    return 0;
}

void ControlsMenuModel::playPause()
{
    if (hasTrack())
        m_playback.playPause();
}

void ControlsMenuModel::nextTrack()
{
    if (nextEnabled())
        m_playback.skipForward(1);
}

void ControlsMenuModel::previousTrack()
{
    if (hasTrack())
        m_playback.skipBackward();
}

float ControlsMenuModel::steppedVolume(float stored, float step)
{
    // A stored 0.95 plus 0.1 gives 1.05 and is limited to 1. The NaN test comes first because
    // std::clamp would hand a NaN back unchanged.
    const float sum = stored + step;
    if (std::isnan(sum))
        return 0.0f;
    return std::clamp(sum, 0.0f, 1.0f);
}

void ControlsMenuModel::stepVolume(float step) { m_playback.setVolume(steppedVolume(m_settings.value(model::keys::volume), step)); }

void ControlsMenuModel::increaseVolume() { stepVolume(kVolumeStep); }
void ControlsMenuModel::decreaseVolume() { stepVolume(-kVolumeStep); }

void ControlsMenuModel::setShuffleMode(int mode)
{
    m_playback.setShuffleMode(mode == 1 ? player::ShuffleMode::Items : player::ShuffleMode::Off);
}

void ControlsMenuModel::setRepeatMode(int mode)
{
    // Indexed by the picker's number, so the order must stay the inverse of repeatMode(). Numbers
    // outside 0 to 2 are ignored, while setShuffleMode() takes anything but 1 as off.
    static constexpr player::RepeatMode kModes[] = {player::RepeatMode::None, player::RepeatMode::All, player::RepeatMode::One};
    if (mode >= 0 && mode <= 2)
        m_playback.setRepeatMode(kModes[mode]);
}

} // namespace sorvel::shell
