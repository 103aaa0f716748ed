/*
 * Masks credentials by rebuilding a URL's query item by item, keeping the order and the other
 * values; the text variant computes that masked form once and swaps it in for two spellings of the
 * URL.
 */
#include "DataReader/ScrubbedUrl.h"

#include <QUrlQuery>

namespace sorvel::audio {

namespace {
bool isSecretKey(const QString& key)
{
    // Entries must be lower case, since the key is lowered before the lookup: X-Emby-Token is
    // found as x-emby-token.
    static const QStringList secrets = {
        QStringLiteral("api_key"),      QStringLiteral("apikey"),       QStringLiteral("token"),
        QStringLiteral("access_token"), QStringLiteral("x-emby-token"), QStringLiteral("x-mediabrowser-token"),
        QStringLiteral("password"),     QStringLiteral("pw"),           QStringLiteral("secret")};
    return secrets.contains(key.toLower());
}
} // namespace

QString scrubbedUrl(const QUrl& url)
{
    QUrl copy = url;
    copy.setUserInfo({});
    if (copy.hasQuery()) {
        QUrlQuery query{copy};
        auto items = query.queryItems(QUrl::FullyEncoded);
        for (auto& item : items) {
            // Items come percent-encoded here, so the key is compared in decoded form.
            if (isSecretKey(QUrl::fromPercentEncoding(item.first.toUtf8())))
                item.second = QStringLiteral("REDACTED");
        }
        query.setQueryItems(items);
        copy.setQuery(query);
    }
    return copy.toString(QUrl::FullyEncoded);
}

QString scrubUrlInText(QString text, const QUrl& url)
{
    const QString scrubbed = scrubbedUrl(url);
    for (const auto format : {QUrl::FullyEncoded, QUrl::PrettyDecoded}) {
        const QString full = url.toString(format);
        // An empty search string would match at every position and insert the scrubbed form
        // throughout the text.
        if (!full.isEmpty())
            text.replace(full, scrubbed);
    }
    return text;
}

} // namespace sorvel::audio
