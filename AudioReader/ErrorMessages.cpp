// What the decoding pipeline's errors say to the person using the app; what() keeps FFmpeg's code and
// text for the log.
#include "AudioReader/AudioReaderErrors.h"

#include <QCoreApplication>

namespace sorvel::audio {

QString CoreAudioPacketParserError::userMessage() const
{
    // Opening has its own text; every other kind shares the one below.
    if (m_kind == Kind::CouldNotOpenStream)
        return QCoreApplication::translate("Errors", "This track could not be opened for playing.");
    return QCoreApplication::translate(
        "Errors", "This track's file could not be read. It is damaged, or not in the format the server announced.");
}

QString CoreAudioPacketReaderError::userMessage() const
{
    // Same context and source text as AudioSourceError's message, so one translation serves both;
    // change them together. The format codes stay out of it.
    return QCoreApplication::translate("Errors", "This track is not in the format the server announced, so it cannot be played.");
}

QString CoreAudioBufferReaderError::userMessage() const
{
    // Memory and a missing FFmpeg are told apart because neither is the track's fault; the
    // remaining kinds fall through to the message that blames the file.
    if (m_kind == Kind::FailedToCreatePCMBuffer)
        return QCoreApplication::translate("Errors", "There was not enough memory to play this track.");
    // This is the kind ffmpeg::api() throws when the libraries do not load.
    if (m_kind == Kind::DecoderUnavailable)
        return QCoreApplication::translate("Errors", "The audio decoder (FFmpeg) could not be loaded.");
    return QCoreApplication::translate("Errors", "This track could not be decoded. Its file may be damaged.");
}

QString AudioSourceError::userMessage() const
{
    return QCoreApplication::translate("Errors", "This track is not in the format the server announced, so it cannot be played.");
}

} // namespace sorvel::audio
