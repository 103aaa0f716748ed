#pragma once
// The client's own error types. Decoding failures are DecodingError (DecodingError.h). what() is the
// detailed form for the log; userMessage() the sentence a person is shown.

#include "SorvelLog/UserMessage.h"

#include <QNetworkReply>
#include <QString>

#include <stdexcept>

namespace sorvel::client {

/// An HTTP error status: 400-499 is Kind::ClientError, 500-599 Kind::ServerError. The payload is the
/// reply body as UTF-8 text ("Empty response" when it was not valid UTF-8).
class ClientError : public std::runtime_error, public UserFacingError {
public:
    QString userMessage() const override;
    enum class Kind { ClientError, ServerError };

    ClientError(Kind kind, int statusCode, QString payload);
    static ClientError clientError(int statusCode, QString payload) { return {Kind::ClientError, statusCode, std::move(payload)}; }
    static ClientError serverError(int statusCode, QString payload) { return {Kind::ServerError, statusCode, std::move(payload)}; }

    Kind kind() const noexcept { return m_kind; }
    int statusCode() const noexcept { return m_statusCode; }
    const QString& payload() const noexcept { return m_payload; }

private:
    Kind m_kind;
    int m_statusCode;
    QString m_payload;
};

/// The transfer itself failed: no connection, host not found, TLS, the transfer timeout, a redirect to
/// another origin, a connection closed mid-body, cancellation. The message carries no credentials.
class NetworkError : public std::runtime_error, public UserFacingError {
public:
    QString userMessage() const override;
    NetworkError(QNetworkReply::NetworkError code, const QString& message);

    QNetworkReply::NetworkError code() const noexcept { return m_code; }
    bool isTimeout() const noexcept;

private:
    QNetworkReply::NetworkError m_code;
};

/// A reply body larger than its kind may be (a listing page, an image, lyrics): refused from its
/// Content-Length, or the transfer ended once its bytes (or their inflated form) passed the limit, so a
/// hostile or broken server cannot fill memory.
class ReplyTooLargeError : public std::runtime_error, public UserFacingError {
public:
    QString userMessage() const override;
    explicit ReplyTooLargeError(qint64 limitBytes);
    qint64 limitBytes() const noexcept { return m_limit; }

private:
    qint64 m_limit;
};

/// A sign-in reply that does not hold a signed-in user. Its text is the user-facing message.
class InvalidCredentialsError : public std::runtime_error, public UserFacingError {
public:
    QString userMessage() const override;
    InvalidCredentialsError();
    static QString message();
};

/// An identifier that cannot be one path segment ("", ".", ".."): refused before anything is sent,
/// so an identifier never changes which endpoint receives the token.
class InvalidIdentifierError : public std::invalid_argument, public UserFacingError {
public:
    QString userMessage() const override;
    explicit InvalidIdentifierError(const QString& identifier);
};

/// A sign-in reply that is not JSON from a server whose public information does not answer as Jellyfin
/// (a web page, another service on that port). Its text is the user-facing message.
class NotJellyfinServerError : public std::runtime_error, public UserFacingError {
public:
    QString userMessage() const override { return message(); }
    NotJellyfinServerError();
    static QString message();
};

/// A server address with a user name or password, refused before anything is sent or kept.
class UserInfoInAddressError : public std::invalid_argument, public UserFacingError {
public:
    QString userMessage() const override;
    UserInfoInAddressError();
    static QString message();
};

/// A listing ended with a short page although the server's total promised more: the listing is
/// truncated and must not be taken as complete.
class IncompleteListingError : public std::runtime_error, public UserFacingError {
public:
    QString userMessage() const override;
    IncompleteListingError(qint64 received, qint64 totalRecordCount);

    qint64 received() const noexcept { return m_received; }
    qint64 totalRecordCount() const noexcept { return m_total; }

private:
    qint64 m_received;
    qint64 m_total;
};

/// A mixed listing held an item that is neither "Audio" nor "MusicAlbum".
class UnhandledTypeError : public std::runtime_error, public UserFacingError {
public:
    QString userMessage() const override;
    explicit UnhandledTypeError(QString type);
    const QString& type() const noexcept { return m_type; }

private:
    QString m_type;
};

} // namespace sorvel::client
