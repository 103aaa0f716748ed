/*
 * Keeps one volume that both the user and the player write. userSet() stores and reports, follow()
 * stores silently, and while the slider is pressed follow() parks its value in m_outside, to be
 * applied on release.
 */
#include "NowPlayingBar/VolumeState.h"

#include <algorithm>
#include <cmath>

namespace nowplayingbar {
namespace {

double clampVolume(double volume) { return std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 0.0; }

} // namespace

void VolumeState::setPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    emit pressedChanged();
    if (!m_pressed && m_outside) {
        setValue(*m_outside); // what the player came to hold meanwhile, the user's last value as a rule
        m_outside.reset();
    }
}

void VolumeState::follow(double volume)
{
    if (m_pressed) {
        // Each new value replaces the parked one, so the release applies just the latest.
        m_outside = clampVolume(volume);
        return;
    }
    setValue(clampVolume(volume));
}

void VolumeState::move(double volume) { userSet(volume); }

void VolumeState::userSet(double volume)
{
    const double clamped = clampVolume(volume);
    // Compared after clamping: a move to 1.7 while at 1.0 reports nothing.
    if (clamped == m_value)
        return;
    setValue(clamped);
    emit adjustRequested(clamped);
}

void VolumeState::setValue(double volume)
{
    if (volume == m_value)
        return;
    m_value = volume;
    emit valueChanged();
}

} // namespace nowplayingbar
