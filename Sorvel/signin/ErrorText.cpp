/*
 * Turns an exception into one sentence for the user by testing its dynamic type in a fixed order,
 * where the first match decides. The error must arrive by reference to the original object, since
 * a copy made as std::exception would lose the type these tests need.
 */
#include "Sorvel/signin/ErrorText.h"

#include "server-client/ClientErrors.h"
#include "server-client/DecodingError.h"

#include <QCoreApplication>

namespace sorvel::signin {
namespace {

// Gives the sentences one translation context, "SignIn", as a free function has no class context
// of its own.
QString tr(const char* text)
{
    return QCoreApplication::translate("SignIn", text);
}

} // namespace

QString errorSentence(const std::exception& error)
{
    using client::NetworkError;
    if (dynamic_cast<const client::InvalidCredentialsError*>(&error))
        return client::InvalidCredentialsError::message();
    if (const auto* network = dynamic_cast<const NetworkError*>(&error)) {
        // Tested before the code, so a timeout gets its own sentence whatever code it carries.
        if (network->isTimeout())
            return tr("The server did not answer in time.");
        switch (network->code()) {
        case QNetworkReply::ConnectionRefusedError:
            return tr("Could not connect to the server: the connection was refused.");
        case QNetworkReply::HostNotFoundError:
            return tr("Could not find a server at this address.");
        case QNetworkReply::SslHandshakeFailedError:
            return tr("Could not make a secure connection to the server.");
        default:
            return tr("Could not reach the server.");
        }
    }
    if (const auto* status = dynamic_cast<const client::ClientError*>(&error)) {
        // A ServerError with status 503 reads "The server reported an error (status 503)."; any
        // other kind is worded as a refusal.
        if (status->kind() == client::ClientError::Kind::ServerError)
            return tr("The server reported an error (status %1).").arg(status->statusCode());
        return tr("The server refused the request (status %1).").arg(status->statusCode());
    }
    if (dynamic_cast<const client::DecodingError*>(&error))
        return tr("The server's reply was not understood: this does not look like a Jellyfin server.");
    // Other exceptions show their own text, untranslated.
    return QString::fromUtf8(error.what());
}

} // namespace sorvel::signin
