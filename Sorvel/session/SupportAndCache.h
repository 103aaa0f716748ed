#pragma once
// The two small services of AppState that the shell uses: the support mail address with the facts a
// support request needs, and emptying the cache folder of finished streams.

#include <QString>
#include <QUrl>

#include <optional>

namespace sorvel::session {

struct SupportMailFacts {
    QString version;                      // "0.1.0 (1)"
    QString machine;                      // uname's machine field
    QString locale;                       // "en_GB"
    std::optional<QString> serverVersion; // "10.9.11"; none when no version is stored
};

/// The facts of this build and machine; `serverVersion` as given.
SupportMailFacts currentSupportMailFacts(std::optional<QString> serverVersion);

/// The message body: two line breaks, "------", then one "Name: value" line per fact.
QString supportMailBody(const SupportMailFacts& facts);

/// "mailto:<address>?subject=…&body=…" with subject and body percent-encoded; none when the address is empty,
/// no mail address, a placeholder under ".invalid", or the text is not a valid URL.
std::optional<QUrl> supportMailUrl(const QString& address, const SupportMailFacts& facts);

/// Empties the folder `cacheDir`, keeping the folder itself (a missing folder is created and counts as
/// cleared). Refuses, and returns an error text, for any folder not named "SorvelCache". Returns none on
/// success, the first error otherwise (the remaining entries are still tried). Any thread.
std::optional<QString> clearCacheFolder(const QString& cacheDir);

} // namespace sorvel::session
