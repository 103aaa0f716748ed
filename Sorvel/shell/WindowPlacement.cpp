/*
 * Keeps the window's layout in the settings and holds no copy of its own, so each getter reads the
 * stored value. The setters drop unusable sizes and values equal to the stored one, and emit
 * changed() only after a write, which keeps a two-way binding from looping.
 */
#include "Sorvel/shell/WindowPlacement.h"

#include "Sorvel/model/Settings.h"

#include <QStringList>

namespace sorvel::shell {

namespace {

// "x,y,width,height"; anything else reads as none.
QRect parseRect(const QString& text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return {};
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // Spaces around a number are accepted, so "10, 20, 800, 600" parses, while "10,20,800" or
        // "10,20,wide,600" gives an empty rectangle.
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return {};
    }
    const QRect rect{values[0], values[1], values[2], values[3]};
    // Only the size must be positive. A negative x or y is kept, as on a screen left of the
    // primary one.
    return rect.width() > 0 && rect.height() > 0 ? rect : QRect{};
}

} // namespace

WindowPlacement::WindowPlacement(model::Settings& settings, QObject* parent) : QObject{parent}, m_settings{settings} {}

QRect WindowPlacement::geometry() const { return parseRect(m_settings.value(model::keys::windowGeometry)); }

void WindowPlacement::setGeometry(const QRect& geometry)
{
    if (geometry.width() <= 0 || geometry.height() <= 0 || geometry == this->geometry())
        return;
    m_settings.setValue(
        model::keys::windowGeometry,
        QStringLiteral("%1,%2,%3,%4").arg(geometry.x()).arg(geometry.y()).arg(geometry.width()).arg(geometry.height()));
    emit changed();
}

// Text that is not a number reads as 0, a width the setter refuses to store.
int WindowPlacement::sidebarWidth() const { return m_settings.value(model::keys::sidebarWidth).toInt(); }

void WindowPlacement::setSidebarWidth(int width)
{
    if (width <= 0 || width == sidebarWidth())
        return;
    m_settings.setValue(model::keys::sidebarWidth, QString::number(width));
    emit changed();
}

bool WindowPlacement::queueShown() const { return m_settings.value(model::keys::upNextShown); }

void WindowPlacement::setQueueShown(bool shown)
{
    if (shown == queueShown())
        return;
    m_settings.setValue(model::keys::upNextShown, shown);
    emit changed();
}

} // namespace sorvel::shell
