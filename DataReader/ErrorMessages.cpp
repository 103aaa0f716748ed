// What the byte sources' errors say to the person using the app; what() keeps the detail for the log.
#include "DataReader/DataReaderErrors.h"
#include "DataReader/NetworkReader.h"
#include "DataReader/RemoteDataReader.h"

#include <QCoreApplication>

namespace sorvel::audio {

QString CancelledError::userMessage() const { return QCoreApplication::translate("Errors", "Playback was stopped."); }

// The operation, path and system text given to the constructor stay in what(); this wording is the
// same for every IoError.
QString IoError::userMessage() const
{
    return QCoreApplication::translate(
        "Errors", "A file Sorvel needs to play this track could not be read or written. Check the free space on the disk.");
}

// NetworkReader reports this error when a finished transfer has status 404, so the wording matches
// the 404 case of RemoteDataReaderError below.
QString NetworkReaderError::userMessage() const
{
    return QCoreApplication::translate("Errors", "The server could not find this track. It may have been removed.");
}

QString NetworkError::userMessage() const { return networkErrorMessage(int(m_code)); }

QString RemoteDataReaderError::userMessage() const
{
    // Only BadStatus is worded by m_status; any other kind skips the switch and gets the joined
    // texts at the end.
    if (m_kind == Kind::BadStatus) {
        switch (m_status) {
        case 401:
            return QCoreApplication::translate(
                "Errors", "The server no longer accepts this sign-in, so the track cannot be played. Sign out and sign in again.");
        case 403: return QCoreApplication::translate("Errors", "Your account on the server is not allowed to play this track.");
        case 404: return QCoreApplication::translate("Errors", "The server could not find this track. It may have been removed.");
        default:
            // 503 gets the advice to retry, while 410 drops to the plain text below. The number
            // goes in after translate(), because the lookup key is the literal text with %1 still
            // in it.
            if (m_status >= 500)
                return QCoreApplication::translate(
                           "Errors", "The server ran into a problem sending this track (HTTP status %1). Try again later.")
                    .arg(m_status);
            return QCoreApplication::translate("Errors", "The server did not send this track (HTTP status %1).").arg(m_status);
        }
    }
    return errorDescription() + QLatin1Char(' ') + recoverySuggestion();
}

} // namespace sorvel::audio
