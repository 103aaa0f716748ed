#pragma once
// Publishes the player's Now Playing state over MPRIS 2 (org.mpris.MediaPlayer2.<name> on the session bus) and
// passes the method calls to a RemoteCommandHandler. Lives on a thread of its own so that the bus is answered
// whatever the player's owner is doing.

#include <QObject>
#include <QString>
#include <QThread>
#include <QVariantMap>

#include <memory>

namespace sorvel::player {

class SorvelPlayer;
class RemoteCommandHandler;
class MprisObject;

class MprisService {
public:
    /// Registers the name and the object; failures are logged (no bus: nothing is published).
    MprisService(SorvelPlayer& player, const QString& name, RemoteCommandHandler* commands);
    /// Removes the object and releases the name.
    ~MprisService();

    /// Stops passing method calls on; blocks until a call in progress has returned. Not on the MPRIS thread.
    void detachCommands();

    bool registered() const;
    QString serviceName() const { return m_serviceName; }

private:
    QString m_serviceName;
    QThread m_thread;
    MprisObject* m_object = nullptr;   // lives on m_thread
};

} // namespace sorvel::player
