#pragma once
// The state of one Quick Connect request (Client::QuickConnectStatus).

#include "server-client/JsonReader.h"

#include <QHashFunctions>
#include <QJsonObject>

namespace sorvel::client {

struct QuickConnectStatus {
    bool authenticated = false;
    QString secret;
    QString code;
    QString deviceId;
    QString deviceName;
    QString appName;
    QString appVersion;

    /// All seven members required.
    static QuickConnectStatus decode(const JsonReader& reader);
    QJsonObject toJson() const;
    /// A hash of the seven fields, stable within one run.
    size_t id() const;

    friend bool operator==(const QuickConnectStatus&, const QuickConnectStatus&) = default;
};

inline size_t qHash(const QuickConnectStatus& status, size_t seed = 0)
{
    return qHashMulti(seed, status.authenticated, status.secret, status.code, status.deviceId, status.deviceName, status.appName,
                      status.appVersion);
}

} // namespace sorvel::client
