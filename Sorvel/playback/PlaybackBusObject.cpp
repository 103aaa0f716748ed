/*
 * Offers Like() on the session bus for as long as the object lives and passes each call to the
 * PlaybackManager.
 */
#include "Sorvel/playback/PlaybackBusObject.h"

#include "Sorvel/playback/PlaybackManager.h"
#include "SorvelLog/Log.h"

#include <QDBusConnection>

namespace sorvel::playback {

PlaybackBusObject::PlaybackBusObject(PlaybackManager& manager) : m_manager(manager)
{
    // Exports only slots marked Q_SCRIPTABLE; a slot added without the mark stays off the bus.
    m_registered =
        QDBusConnection::sessionBus().registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportScriptableSlots);
    if (!m_registered)
        SLOG(sorvel::log::logger("PlaybackManager"), warn, "the like command is not on the session bus", {});
}

PlaybackBusObject::~PlaybackBusObject()
{
    // After a failed registration the path may belong to another object, so it is left alone.
    if (m_registered)
        QDBusConnection::sessionBus().unregisterObject(QString::fromLatin1(kObjectPath));
}

bool PlaybackBusObject::Like() { return m_manager.likeCurrentTrack(); }

} // namespace sorvel::playback
