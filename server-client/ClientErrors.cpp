/*
 * Builds the text that each client error carries and the sentence a person reads for it. A
 * constructor formats its detailed text once and hands it to the standard exception base, so
 * what() stays fixed from then on. Status, code, limit, counts or type are kept beside it where a
 * caller or userMessage() needs them. userMessage() looks its translation up at each call and so
 * follows the translator installed at that moment.
 */
#include "server-client/ClientErrors.h"

#include <QCoreApplication>

namespace sorvel::client {
namespace {

std::string clientErrorText(ClientError::Kind kind, int statusCode, const QString& payload)
{
    // The payload goes in last because each arg() replaces the lowest-numbered marker left in the
    // text. A reply body that itself contains "%1" therefore stays as the server sent it.
    return QStringLiteral("%1(statusCode: %2, payload: \"%3\")")
        .arg(kind == ClientError::Kind::ClientError ? QStringLiteral("clientError") : QStringLiteral("serverError"))
        .arg(statusCode)
        .arg(payload)
        .toStdString();
}

} // namespace

// The base is initialized before the members, so the text is built from the payload before it is
// moved into m_payload.
ClientError::ClientError(Kind kind, int statusCode, QString payload)
    : std::runtime_error{clientErrorText(kind, statusCode, payload)}
    , m_kind{kind}
    , m_statusCode{statusCode}
    , m_payload{std::move(payload)}
{
}

NetworkError::NetworkError(QNetworkReply::NetworkError code, const QString& message)
    : std::runtime_error{QStringLiteral("network error %1: %2").arg(int(code)).arg(message).toStdString()}
    , m_code{code}
{
}

bool NetworkError::isTimeout() const noexcept
{
    // Qt reports an expired transfer timeout as a cancelled operation.
    return m_code == QNetworkReply::TimeoutError || m_code == QNetworkReply::OperationCanceledError;
}

ReplyTooLargeError::ReplyTooLargeError(qint64 limitBytes)
    : std::runtime_error{QStringLiteral("reply body larger than %1 bytes").arg(limitBytes).toStdString()}
    , m_limit{limitBytes}
{
}

InvalidCredentialsError::InvalidCredentialsError() : std::runtime_error{message().toStdString()} {}

// Static, so the constructor can call it while the base is still being built. The context "Client"
// and the English text together are the lookup key: changing either one loses its existing
// translations.
QString InvalidCredentialsError::message()
{
    //: Invalid credentials
    return QCoreApplication::translate("Client", "No user found with matching credentials");
}

InvalidIdentifierError::InvalidIdentifierError(const QString& identifier)
    : std::invalid_argument{QStringLiteral("not an item identifier: \"%1\"").arg(identifier).toStdString()}
{
}

NotJellyfinServerError::NotJellyfinServerError() : std::runtime_error{message().toStdString()} {}

QString NotJellyfinServerError::message() { return QCoreApplication::translate("Client", "This is not a Jellyfin server"); }

UserInfoInAddressError::UserInfoInAddressError() : std::invalid_argument{message().toStdString()} {}

QString UserInfoInAddressError::message()
{
    return QCoreApplication::translate(
        "Client", "The server address must not contain a user name or password. Enter the address alone and sign in "
                  "with your user name and password.");
}

IncompleteListingError::IncompleteListingError(qint64 received, qint64 totalRecordCount)
    : std::runtime_error{QStringLiteral("incomplete listing: the server sent %1 of %2 items")
                             .arg(received)
                             .arg(totalRecordCount)
                             .toStdString()}
    , m_received{received}
    , m_total{totalRecordCount}
{
}

// As in ClientError, the text reads the type before the member takes it over.
UnhandledTypeError::UnhandledTypeError(QString type)
    : std::runtime_error{QStringLiteral("unhandled item type \"%1\"").arg(type).toStdString()}
    , m_type{std::move(type)}
{
}

// ---- What a person is shown

QString ClientError::userMessage() const
{
    // These statuses get their own advice whatever the kind is. The rest fall through to the kind:
    // 503 as a ServerError reads as a server problem, 409 as a ClientError as a refused request.
    switch (m_statusCode) {
    case 401: return QCoreApplication::translate("Client", "The server no longer accepts this sign-in. Sign out and sign in again.");
    case 403: return QCoreApplication::translate("Client", "Your account on the server is not allowed to do this.");
    case 404: return QCoreApplication::translate("Client", "The server could not find what was asked for. It may have been removed.");
    default: break;
    }
    if (m_kind == Kind::ServerError)
        return QCoreApplication::translate("Client", "The server ran into a problem (HTTP status %1). Try again later.")
            .arg(m_statusCode);
    return QCoreApplication::translate("Client", "The server refused the request (HTTP status %1).").arg(m_statusCode);
}

// Chosen from the code alone; the message given to the constructor appears in what() but not here.
QString NetworkError::userMessage() const { return networkErrorMessage(int(m_code)); }

QString ReplyTooLargeError::userMessage() const
{
    // Whole-number division rounds down: a limit of 67108864 bytes shows as 64, and 1572864 as 1.
    return QCoreApplication::translate("Client", "The server sent a reply larger than Sorvel accepts (over %1 MB).")
        .arg(m_limit / (1024 * 1024));
}

QString InvalidCredentialsError::userMessage() const { return message(); }

QString InvalidIdentifierError::userMessage() const
{
    // The refused identifier is left to what(), for the log.
    return QCoreApplication::translate("Client", "The item's identifier is not one the server gives. Sync the library and try again.");
}

QString UserInfoInAddressError::userMessage() const { return message(); }

QString IncompleteListingError::userMessage() const
{
    // Received comes first, then the total: 150 and 400 read "only 150 of the 400 items".
    return QCoreApplication::translate("Client", "The server sent only %1 of the %2 items of a list, so the library was not "
                                                 "synced. Try again later.")
        .arg(m_received)
        .arg(m_total);
}

QString UnhandledTypeError::userMessage() const
{
    return QCoreApplication::translate("Client", "The server sent an item of a kind Sorvel cannot show.");
}

} // namespace sorvel::client
