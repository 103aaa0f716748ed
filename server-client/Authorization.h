#pragma once
// The "MediaBrowser" authorization value that names this application, device and version to the server
// and, once signed in, carries the access token.

#include <QString>
#include <QUuid>

#include <optional>

namespace sorvel::client {

/// The project version and build number, for example "0.1.0 (1)".
QString appVersion();

/// The name this device goes by on the server ("Linux"): its sessions and devices lists show it.
QString deviceName();

/// MediaBrowser Client="Sorvel", Device="Linux", DeviceId="<UPPER-CASE UUID>", Version="<appVersion>"
/// and, with a token, ", Token="<token>"". The server URL-decodes each value and has no escape for a
/// double quote, so characters that would change the parse ('"', '%', '+', controls, non-ASCII) are
/// percent-encoded; the values we send in practice (UUID, version, hex token) are unchanged.
QString authorizationHeaderValue(const QUuid& deviceId, const std::optional<QString>& token);

} // namespace sorvel::client
