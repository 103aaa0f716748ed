#include "Sorvel/shell/ControlsMenuModel.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/shell/CurrentPlayback.h"
#include "SorvelPlayer/SorvelPlayer.h"

#include <algorithm>
#include <cmath>

namespace sorvel::shell {

using playback::PlayerCommand;

ControlsMenuModel::ControlsMenuModel(CurrentPlayback& playback, model::Settings& settings, QObject* parent)
    : QObject(parent)
    , m_playback(playback)
    , m_settings(settings)
{
    for (auto signal : {&CurrentPlayback::trackChanged, &CurrentPlayback::statusChanged, &CurrentPlayback::modesChanged,
                        &CurrentPlayback::queueChanged})
        connect(&m_playback, signal, this, &ControlsMenuModel::changed);
}

QString ControlsMenuModel::playPauseTitle() const
{
    auto* manager = m_playback.manager();
    if (manager && manager->playbackStatus() != player::PlaybackStatus::Paused)
        return tr("Pause");
    return tr("Play");
}

bool ControlsMenuModel::hasTrack() const
{
    return m_playback.manager() && m_playback.manager()->currentTrack().has_value();
}

bool ControlsMenuModel::nextEnabled() const
{
    return m_playback.manager() && m_playback.manager()->player().hasNextItem();
}

int ControlsMenuModel::shuffleMode() const
{
    return m_playback.manager() && m_playback.manager()->shuffleMode() == player::ShuffleMode::Items ? 1 : 0;
}

int ControlsMenuModel::repeatMode() const
{
    if (!m_playback.manager())
        return 0;
    switch (m_playback.manager()->repeatMode()) {
    case player::RepeatMode::All: return 1;
    case player::RepeatMode::One: return 2;
    case player::RepeatMode::None: break;
    }
    return 0;
}

void ControlsMenuModel::playPause()
{
    if (!hasTrack())
        return;
    auto* manager = m_playback.manager();
    manager->yield(manager->playbackStatus() == player::PlaybackStatus::Paused ? PlayerCommand::play() : PlayerCommand::pause());
}

void ControlsMenuModel::nextTrack()
{
    if (nextEnabled())
        m_playback.manager()->yield(PlayerCommand::skipForward(1));
}

void ControlsMenuModel::previousTrack()
{
    if (hasTrack())
        m_playback.manager()->yield(PlayerCommand::skipBackward());
}

float ControlsMenuModel::steppedVolume(float stored, float step)
{
    const float sum = stored + step;
    if (std::isnan(sum))
        return 0.0f;
    return std::clamp(sum, 0.0f, 1.0f);
}

void ControlsMenuModel::stepVolume(float step)
{
    const float volume = steppedVolume(m_settings.value(model::keys::volume), step);
    if (auto* manager = m_playback.manager())
        manager->player().setVolume(volume);
    m_settings.setValue(model::keys::volume, volume);
}

void ControlsMenuModel::increaseVolume() { stepVolume(kVolumeStep); }
void ControlsMenuModel::decreaseVolume() { stepVolume(-kVolumeStep); }

void ControlsMenuModel::setShuffleMode(int mode)
{
    if (auto* manager = m_playback.manager())
        manager->setShuffleMode(mode == 1 ? player::ShuffleMode::Items : player::ShuffleMode::Off);
}

void ControlsMenuModel::setRepeatMode(int mode)
{
    static constexpr player::RepeatMode kModes[] = {player::RepeatMode::None, player::RepeatMode::All, player::RepeatMode::One};
    if (auto* manager = m_playback.manager(); manager && mode >= 0 && mode <= 2)
        manager->setRepeatMode(kModes[mode]);
}

} // namespace sorvel::shell
