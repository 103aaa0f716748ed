/*
 * Decodes sign-in replies and converts the account made from them to and from its stored JSON. The
 * three constructors end in the one that takes a QUrl, and decode() reads exactly the member names
 * that toJson() writes, so the two must change together.
 */
#include "server-client/Credentials.h"

namespace sorvel::client {

AuthenticateByNameUser AuthenticateByNameUser::decode(const JsonReader& reader)
{
    return AuthenticateByNameUser{reader.string("Id"), reader.string("Name")};
}

AuthenticateByNameResponse AuthenticateByNameResponse::decode(const JsonReader& reader)
{
    AuthenticateByNameResponse response;
    response.serverId = reader.string("ServerId");
    response.accessToken = reader.string("AccessToken");
    response.user = reader.object("User", &AuthenticateByNameUser::decode);
    return response;
}

Credentials::Credentials(QString accessToken_, QUrl serverUrl_, QString userId_)
    : accessToken{std::move(accessToken_)}
    , serverUrl{std::move(serverUrl_)}
    , userId{std::move(userId_)}
{
}

Credentials::Credentials(QString accessToken_, const QString& serverUrl_, QString userId_)
    : Credentials{std::move(accessToken_), QUrl{serverUrl_, QUrl::StrictMode}, std::move(userId_)}
{
}

// Only the token and the user's id are taken from the reply; the server id and the user's name are
// dropped.
Credentials::Credentials(const AuthenticateByNameResponse& response, QUrl serverUrl_)
    : Credentials{response.accessToken, std::move(serverUrl_), response.user.id}
{
}

Credentials Credentials::decode(const JsonReader& reader)
{
    QString token = reader.string("accessToken");
    const QString address = reader.string("serverUrl");
    // Strict mode refuses malformed text instead of repairing it, so a damaged stored address is
    // reported and not silently changed.
    const QUrl url{address, QUrl::StrictMode};
    if (address.isEmpty() || !url.isValid())
        reader.fail(DecodingError::Kind::DataCorrupted, "serverUrl", QStringLiteral("Invalid URL string."));
    return Credentials{std::move(token), url, reader.string("userId")};
}

QJsonObject Credentials::toJson() const
{
    // The encoded form is percent-escaped ASCII, which the strict parse in decode() accepts again.
    return QJsonObject{{QStringLiteral("accessToken"), accessToken},
                       {QStringLiteral("serverUrl"), QString::fromUtf8(serverUrl.toEncoded())},
                       {QStringLiteral("userId"), userId}};
}

} // namespace sorvel::client
