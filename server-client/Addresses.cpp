/*
 * Builds request URLs out of the configured server address, encoded path segments and query items.
 * makeAddress brings the steps together: it refuses user info, lets baseAddress drop the
 * extension, then appends the path and sets the query. Its path argument is not escaped again, so
 * callers pass identifiers through pathSegment first.
 */
#include "server-client/Addresses.h"

#include "server-client/ClientErrors.h"

#include <QRegularExpression>

namespace sorvel::client {

bool hasUserInfo(const QUrl& address)
{
    // A bare "@" with neither name nor password still counts: QUrl keeps it as an empty user name.
    return !address.userInfo(QUrl::FullyEncoded).isEmpty() || address.authority(QUrl::FullyEncoded).contains(QLatin1Char('@'));
}

void refuseUserInfo(const QUrl& address)
{
    if (hasUserInfo(address))
        throw UserInfoInAddressError{};
}

QUrl baseAddress(const QUrl& serverUrl)
{
    QUrl base = serverUrl;
    QString path = serverUrl.path(QUrl::FullyEncoded);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // For "/music.app" the slash is at 0 and the dot at 6, so the path is cut to "/music". For
    // "/v1.2/music" the dot lies before the last slash and nothing is cut.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot that starts the component (".hidden") or ends it names no extension.
    if (dot > slash + 1 && dot < path.size() - 1) {
        path.truncate(dot);
        // The path was read fully encoded, and TolerantMode keeps its percent escapes instead of
        // encoding their "%" a second time.
        base.setPath(path, QUrl::TolerantMode);
    }
    return base;
}

QString pathSegment(const QString& identifier)
{
    // Percent-encoding leaves dots as they are, so these have to be refused rather than escaped.
    if (identifier.isEmpty() || identifier == QLatin1String(".") || identifier == QLatin1String(".."))
        throw InvalidIdentifierError{identifier};
    return QString::fromLatin1(QUrl::toPercentEncoding(identifier));
}

bool looksLikeServerId(const QString& identifier)
{
    static const QRegularExpression pattern{
        QStringLiteral("^(?:[0-9a-fA-F]{32}|[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})$")};
    return pattern.match(identifier).hasMatch();
}

QString encodeQuery(const QueryItems& items)
{
    static const QByteArray readable = ",:";
    QByteArray out;
    for (const QueryItem& item : items) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(item.name, readable);
        // An empty value still writes "name=", while an absent one writes just "name".
        if (item.value) {
            out += '=';
            out += QUrl::toPercentEncoding(*item.value, readable);
        }
    }
    return QString::fromLatin1(out);
}

QUrl makeAddress(const QUrl& serverUrl, const QString& encodedPath, const std::optional<QueryItems>& query)
{
    refuseUserInfo(serverUrl);
    QUrl address = baseAddress(serverUrl);
    QString path = address.path(QUrl::FullyEncoded);
    // The appended path begins with "/", so "/music/" and "/Items" would otherwise join as
    // "/music//Items".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    address.setPath(path + encodedPath, QUrl::TolerantMode);
    if (query)
        address.setQuery(encodeQuery(*query), QUrl::TolerantMode);
    else
        address.setQuery(QString{});
    // A fragment in the configured address would otherwise be carried into the result.
    address.setFragment(QString{});
    return address;
}

} // namespace sorvel::client
