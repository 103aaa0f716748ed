#pragma once
// The server address typed on the server page: a protocol menu and a host text become one address.

#include <QString>
#include <QUrl>

#include <optional>

namespace sorvel::signin {

enum class UrlProtocol { Http, Https };

QString toRaw(UrlProtocol protocol);                               // "http", "https"
std::optional<UrlProtocol> urlProtocolFromRaw(const QString& raw); // exactly "http" or "https"

struct ServerAddress {
    /// The address to check; none while the text forms no usable address.
    std::optional<QUrl> url;
    /// The scheme the text itself started with ("https://…" pasted whole): the menu follows it.
    std::optional<UrlProtocol> typedProtocol;
    /// Why the text was refused, as a sentence to show; empty when it was not.
    QString refusal;
};

/// The text trimmed; a leading "http://" or "https://" (any case) chosen as the protocol and dropped,
/// any other scheme refused; then "<protocol>://<text>" parsed strictly. Valid only with a host, and
/// never with a user name or password in it (they would be sent to, and logged by, every request).
ServerAddress buildServerUrl(UrlProtocol protocol, const QString& text);

/// The address as it may be shown or logged: without user info.
QString displayAddress(const QUrl& url);

} // namespace sorvel::signin
