#pragma once
// The commands of our own on the session bus beside MPRIS, under the same bus name: "like", which MPRIS
// has no method for. Object "/dev/vanto/Sorvel/Playback", interface "dev.vanto.Sorvel.Playback".

#include <QObject>

namespace sorvel::playback {

class PlaybackManager;

class PlaybackBusObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "dev.vanto.Sorvel.Playback")
public:
    static constexpr const char* kObjectPath = "/dev/vanto/Sorvel/Playback";

    /// Registers itself on the session bus (a failure is logged); unregisters when destroyed. Main thread.
    explicit PlaybackBusObject(PlaybackManager& manager);
    ~PlaybackBusObject() override;

public slots:
    /// Flips the favourite flag of the current track; false when there is no current track.
    Q_SCRIPTABLE bool Like();

private:
    PlaybackManager& m_manager;
    bool m_registered = false;
};

} // namespace sorvel::playback
