#pragma once
// URLs as they may appear in log lines and error texts: without the query items that carry secrets.

#include <QString>
#include <QUrl>

namespace sorvel::audio {

/// `url` without user info and with the values of secret-bearing query items (api_key, token,
/// access_token, X-Emby-Token, ...) replaced by "REDACTED".
QString scrubbedUrl(const QUrl& url);

/// `text` with every occurrence of `url`'s full text replaced by its scrubbed form.
QString scrubUrlInText(QString text, const QUrl& url);

} // namespace sorvel::audio
