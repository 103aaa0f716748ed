/*
 * Settles the player's reported position and the user's hand on one stored value. Positions, moves
 * and steps all pass through setValue(), which signals real changes only; m_dragging shuts out
 * follow() and seekTo() during a hold, and the release sends the seek.
 */
#include "NowPlayingBar/ProgressState.h"

#include "NowPlayingBar/BarFormat.h"

#include <cmath>

namespace nowplayingbar {

void ProgressState::setDuration(double seconds)
{
    const std::int64_t whole = std::isfinite(seconds) && seconds > 0 ? std::int64_t(seconds) : 0;
    if (whole == m_duration)
        return;
    m_duration = whole;
    emit durationChanged();
}

QString ProgressState::elapsedText() const { return formatMinutesSeconds(wholeSeconds(m_value)); }
QString ProgressState::totalText() const { return formatMinutesSeconds(m_duration); }

void ProgressState::follow(double position)
{
    if (m_dragging)
        return;
    // The slider cannot hold a value that is not a number; the label shows 0:00 for it either way.
    setValue(std::isfinite(position) ? position : 0.0);
}

void ProgressState::move(double value)
{
    if (std::isfinite(value))
        setValue(value);
}

void ProgressState::setPressed(bool pressed, double value)
{
    const bool wasDragging = m_dragging;
    if (pressed != m_dragging) {
        m_dragging = pressed;
        emit draggingChanged();
    }
    // Only the step from held to released goes on, so a stray release seeks nowhere.
    if (!wasDragging || pressed)
        return;
    move(value);
    emit seekRequested(m_value);
}

void ProgressState::seekTo(double value)
{
    if (m_dragging)
        return;
    move(value);
    emit seekRequested(m_value);
}

void ProgressState::setValue(double value)
{
    if (value == m_value)
        return;
    // Read before the write: 1.9 to 2.1 changes the label, 2.1 to 2.9 does not.
    const std::int64_t second = wholeSeconds(m_value);
    m_value = value;
    emit valueChanged();
    if (wholeSeconds(m_value) != second)
        emit elapsedTextChanged();
}

} // namespace nowplayingbar
