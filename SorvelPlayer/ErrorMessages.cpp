// What the player's own errors say to the person using the app.
#include "SorvelPlayer/AudioSink.h"
#include "SorvelPlayer/PlayerTypes.h"

#include <QCoreApplication>

namespace sorvel::player {

QString SorvelPlayerError::userMessage() const
{
    return m_kind == Kind::FailedToStartPlayback ? QCoreApplication::translate("Errors", "Failed to start playback")
                                                 : QCoreApplication::translate("Errors", "Not allowed to transcode audio");
}

QString AudioOutputError::userMessage() const
{
    return QCoreApplication::translate(
        "Errors", "The sound output could not be opened. Check that the sound server (PulseAudio or PipeWire) is running.");
}

} // namespace sorvel::player
