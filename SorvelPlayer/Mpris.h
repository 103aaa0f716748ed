#pragma once
// Publishes the player's Now Playing state over MPRIS 2 (org.mpris.MediaPlayer2.<name> on the session bus) and
// passes the method calls to a RemoteCommandHandler. Lives on a thread of its own so that the bus is answered
// whatever the player's owner is doing. A library of its own (sorvel_mpris), so that the player links no D-Bus.

#include "SorvelPlayer/RemoteCommands.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <QVariantMap>

#include <memory>

namespace sorvel::player {

class SorvelPlayer;
class RemoteCommandHandler;
class MprisObject;

class MprisService : public NowPlayingPublisher {
public:
    /// Registers the name and the object; failures are logged (no bus: nothing is published).
    MprisService(SorvelPlayer& player, const QString& name, RemoteCommandHandler* commands);
    /// Removes the object and releases the name.
    ~MprisService() override;

    /// Stops passing method calls on; blocks until a call in progress has returned. Not on the MPRIS thread.
    void detachCommands() override;

    bool registered() const;
    QString serviceName() const { return m_serviceName; }

private:
    QString m_serviceName;
    QThread m_thread;
    MprisObject* m_object = nullptr; // lives on m_thread
};

/// The player option that publishes it as org.mpris.MediaPlayer2.<name>.
NowPlayingPublisherFactory mprisPublisher(const QString& name);

} // namespace sorvel::player
