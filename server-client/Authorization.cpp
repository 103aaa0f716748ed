/*
 * Builds the authorization header value from the device id, the application version and, when
 * there is one, the access token. Only version and token pass through escapeValue; the other
 * values are fixed text or a UUID.
 */
#include "server-client/Authorization.h"

#include "SorvelBuildInfo.h"

namespace sorvel::client {
namespace {

QString escapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    const QByteArray utf8 = value.toUtf8();
    // Escaping works on UTF-8 bytes, so "é" becomes "%C3%A9".
    for (const char byte : utf8) {
        // Where char is signed, a byte such as 0xC3 would be negative and widen to "FFFFFFC3" in
        // the hex text.
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '%' || c == '+')
            out += QStringLiteral("%%1").arg(uint(c), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QLatin1Char(char(c));
    }
    return out;
}

} // namespace

QString appVersion() { return QStringLiteral(SORVEL_VERSION_STRING " (" SORVEL_BUILD_NUMBER_STRING ")"); }

QString deviceName() { return QStringLiteral("Linux"); }

QString authorizationHeaderValue(const QUuid& deviceId, const std::optional<QString>& token)
{
    // Each piece closes the quote of the value before it; the last quote is added after the
    // optional token.
    QString value = QStringLiteral("MediaBrowser Client=\"Sorvel\", Device=\"") + deviceName() + QStringLiteral("\", DeviceId=\"")
                    + deviceId.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("\", Version=\"") + escapeValue(appVersion());
    if (token)
        value += QStringLiteral("\", Token=\"") + escapeValue(*token);
    value += QLatin1Char('"');
    return value;
}

} // namespace sorvel::client
