/*
 * Setters store their value under one mutex and, except for setElapsed(), emit changed() after the
 * inner block has released it, so a directly connected slot can call the getters without
 * deadlocking. Setting an equal state, command set or volume emits nothing.
 */
#include "SorvelPlayer/NowPlayingCenter.h"

namespace sorvel::player {

// Emits even when the new information equals the old.
void NowPlayingCenter::setInfo(std::optional<NowPlayingInfo> info)
{
    {
        std::lock_guard l{m_mutex};
        m_info = std::move(info);
    }
    emit changed();
}

void NowPlayingCenter::setElapsed(double seconds)
{
    std::lock_guard l{m_mutex};
    if (m_info)
        m_info->elapsed = seconds;
}

void NowPlayingCenter::setPlaybackState(NowPlayingState state)
{
    {
        std::lock_guard l{m_mutex};
        if (m_state == state)
            return;
        m_state = state;
    }
    emit changed();
}

void NowPlayingCenter::setCommands(const RemoteCommandState& commands)
{
    {
        std::lock_guard l{m_mutex};
        if (m_commands == commands)
            return;
        m_commands = commands;
    }
    emit changed();
}

void NowPlayingCenter::updateCommands(const std::function<void(RemoteCommandState&)>& change)
{
    {
        std::lock_guard l{m_mutex};
        RemoteCommandState next = m_commands;
        // Runs with the mutex held, so the callback must not call this object's getters or
        // setters.
        change(next);
        if (next == m_commands)
            return;
        m_commands = next;
    }
    emit changed();
}

void NowPlayingCenter::setVolume(float volume)
{
    {
        std::lock_guard l{m_mutex};
        if (m_volume == volume)
            return;
        m_volume = volume;
    }
    emit changed();
}

} // namespace sorvel::player
