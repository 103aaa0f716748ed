/*
 * Converts the state of a Quick Connect request from JSON and back, using the same seven keys both
 * ways, so decode() can read what toJson() wrote.
 */
#include "server-client/QuickConnectStatus.h"

namespace sorvel::client {

QuickConnectStatus QuickConnectStatus::decode(const JsonReader& reader)
{
    QuickConnectStatus status;
    status.authenticated = reader.boolean("Authenticated");
    status.secret = reader.string("Secret");
    status.code = reader.string("Code");
    status.deviceId = reader.string("DeviceId");
    status.deviceName = reader.string("DeviceName");
    status.appName = reader.string("AppName");
    status.appVersion = reader.string("AppVersion");
    return status;
}

QJsonObject QuickConnectStatus::toJson() const
{
    return QJsonObject{{QStringLiteral("Authenticated"), authenticated},
                       {QStringLiteral("Secret"), secret},
                       {QStringLiteral("Code"), code},
                       {QStringLiteral("DeviceId"), deviceId},
                       {QStringLiteral("DeviceName"), deviceName},
                       {QStringLiteral("AppName"), appName},
                       {QStringLiteral("AppVersion"), appVersion}};
}

// Equal statuses give equal ids. The hash also covers authenticated, so the id is not a fixed key
// for one request while its state changes.
size_t QuickConnectStatus::id() const { return qHash(*this); }

} // namespace sorvel::client
