#include "server-client/ClientErrors.h"

#include <QCoreApplication>

namespace sorvel::client {
namespace {

std::string clientErrorText(ClientError::Kind kind, int statusCode, const QString& payload)
{
    return QStringLiteral("%1(statusCode: %2, payload: \"%3\")")
        .arg(kind == ClientError::Kind::ClientError ? QStringLiteral("clientError") : QStringLiteral("serverError"))
        .arg(statusCode)
        .arg(payload)
        .toStdString();
}

} // namespace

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

InvalidCredentialsError::InvalidCredentialsError() : std::runtime_error{message().toStdString()} {}

QString InvalidCredentialsError::message()
{
    //: Invalid credentials
    return QCoreApplication::translate("Client", "No user found with matching credentials");
}

InvalidIdentifierError::InvalidIdentifierError(const QString& identifier)
    : std::invalid_argument{QStringLiteral("not an item identifier: \"%1\"").arg(identifier).toStdString()}
{
}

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

UnhandledTypeError::UnhandledTypeError(QString type)
    : std::runtime_error{QStringLiteral("unhandled item type \"%1\"").arg(type).toStdString()}
    , m_type{std::move(type)}
{
}

} // namespace sorvel::client
