/*
 * Builds one strict URL from the protocol choice and the typed text. A scheme found in the text
 * wins over the protocol passed in, and the remaining text is then parsed behind it. Each early
 * return leaves url unset, so a caller needs only that field to know whether there is an address,
 * though typedProtocol may already be set by then.
 */
#include "Sorvel/signin/ServerAddress.h"

#include <QCoreApplication>

namespace sorvel::signin {

QString toRaw(UrlProtocol protocol) { return protocol == UrlProtocol::Http ? QStringLiteral("http") : QStringLiteral("https"); }

std::optional<UrlProtocol> urlProtocolFromRaw(const QString& raw)
{
    if (raw == QLatin1String("http"))
        return UrlProtocol::Http;
    if (raw == QLatin1String("https"))
        return UrlProtocol::Https;
    return std::nullopt;
}

ServerAddress buildServerUrl(UrlProtocol protocol, const QString& text)
{
    ServerAddress result;
    QString host = text.trimmed();
    if (host.isEmpty())
        return result;
    for (const UrlProtocol scheme : {UrlProtocol::Http, UrlProtocol::Https}) {
        const QString prefix = toRaw(scheme) + QStringLiteral("://");
        if (host.startsWith(prefix, Qt::CaseInsensitive)) {
            result.typedProtocol = scheme;
            protocol = scheme;
            host = host.mid(prefix.size());
            break;
        }
    }
    if (host.contains(QStringLiteral("://")))
        return result; // a scheme the app cannot speak
    const QUrl url{toRaw(protocol) + QStringLiteral("://") + host, QUrl::StrictMode};
    if (!url.isValid() || url.host().isEmpty())
        return result;
    if (!url.userInfo().isEmpty() || host.section(QLatin1Char('/'), 0, 0).contains(QLatin1Char('@'))) {
        result.refusal = QCoreApplication::translate("ServerView", "Remove the user name and password from the address");
        return result;
    }
    result.url = url;
    return result;
}

QString displayAddress(const QUrl& url) { return url.toString(QUrl::RemoveUserInfo); }

} // namespace sorvel::signin
