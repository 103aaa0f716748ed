#pragma once
// What the program keeps to act for a signed-in user, and the sign-in replies it is made from.

#include "server-client/JsonReader.h"

#include <QJsonObject>
#include <QUrl>

namespace sorvel::client {

struct AuthenticateByNameUser {
    QString id;
    QString name;
    static AuthenticateByNameUser decode(const JsonReader& reader);
};

/// The reply of both sign-in operations; every key required.
struct AuthenticateByNameResponse {
    QString serverId;
    QString accessToken;
    AuthenticateByNameUser user;
    static AuthenticateByNameResponse decode(const JsonReader& reader);
};

/// The stored account: its JSON form ({"accessToken", "serverUrl", "userId"}, lower camel case) is a
/// stored format that later versions must read.
struct Credentials {
    QString accessToken;
    QUrl serverUrl;
    QString userId;

    Credentials(QString accessToken, QUrl serverUrl, QString userId);
    /// Parses `serverUrl` from text; the callers pass the text of an address that was a URL already.
    Credentials(QString accessToken, const QString& serverUrl, QString userId);
    /// The account of a sign-in reply at the address signed in to.
    Credentials(const AuthenticateByNameResponse& response, QUrl serverUrl);

    const QString& id() const noexcept { return userId; }

    /// Throws DecodingError: a missing, null or non-string member, or a "serverUrl" that is no URL.
    static Credentials decode(const JsonReader& reader);
    static Credentials fromJson(const QJsonObject& object) { return decode(JsonReader{object}); }
    QJsonObject toJson() const;
};

} // namespace sorvel::client
