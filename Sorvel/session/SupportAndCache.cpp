/*
 * Builds a support mail link and empties the cache folder, two jobs that share no state. For the
 * mail, the build and machine facts are gathered first, turned into a plain text body, and
 * percent-encoded into a mailto URL. Both jobs report by return value, but in opposite senses: an
 * empty optional means no usable link from the first and success from the second.
 */
#include "Sorvel/session/SupportAndCache.h"

#include "SorvelBuildInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <sys/utsname.h>

namespace sorvel::session {

SupportMailFacts currentSupportMailFacts(std::optional<QString> serverVersion)
{
    SupportMailFacts facts;
    facts.version = QStringLiteral(SORVEL_VERSION_STRING " (" SORVEL_BUILD_NUMBER_STRING ")");
    struct utsname name {};
    // If uname fails, `machine` stays empty and the body's Model line ends after its colon.
    if (::uname(&name) == 0)
        facts.machine = QString::fromLocal8Bit(name.machine); // stops at the first zero byte
    facts.locale = QLocale().name();
    facts.serverVersion = std::move(serverVersion);
    return facts;
}

QString supportMailBody(const SupportMailFacts& facts)
{
    return QStringLiteral("\n\n------\nApp: dev.vanto.Sorvel ") + facts.version + QStringLiteral("\nModel: ") + facts.machine
           + QStringLiteral("\nLocale: ") + facts.locale + QStringLiteral("\nJellyfin: ")
           + facts.serverVersion.value_or(QStringLiteral("N/A"));
}

std::optional<QUrl> supportMailUrl(const QString& address, const SupportMailFacts& facts)
{
    // A placeholder (a domain under the reserved ".invalid") would send the mail nowhere.
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty() || !trimmed.contains(QLatin1Char('@')) || trimmed.endsWith(QLatin1String(".invalid"), Qt::CaseInsensitive))
        return std::nullopt;
    // Encoding each part keeps a "&" or "?" inside a value from starting a new field; "Sorvel
    // support" becomes "Sorvel%20support" and each line break "%0A".
    const QByteArray text = QByteArrayLiteral("mailto:") + QUrl::toPercentEncoding(address, "@") + QByteArrayLiteral("?subject=")
                            + QUrl::toPercentEncoding(QStringLiteral("Sorvel support")) + QByteArrayLiteral("&body=")
                            + QUrl::toPercentEncoding(supportMailBody(facts));
    const QUrl url = QUrl::fromEncoded(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QString> clearCacheFolder(const QString& cacheDir)
{
    const QFileInfo info{cacheDir};
    // Only the last path component is compared, so "/x/SorvelCache" passes, while
    // "/x/SorvelCache/" has an empty file name and is refused.
    if (cacheDir.isEmpty() || info.fileName() != QStringLiteral("SorvelCache"))
        return QStringLiteral("refusing to clear a folder that is not the cache folder: %1").arg(cacheDir);
    if (info.exists() && !info.isDir())
        return QStringLiteral("the cache path is not a folder: %1").arg(cacheDir);
    QDir dir{cacheDir};
    if (!info.exists())
        return QDir{}.mkpath(cacheDir) ? std::nullopt : std::optional{QStringLiteral("could not create %1").arg(cacheDir)};
    std::optional<QString> firstError;
    // Hidden and System bring in dot files and broken links; without NoDotAndDotDot the loop would
    // reach the folder itself and its parent.
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A link is removed as a link; its target, wherever it points, is never touched.
        const bool removed =
            entry.isDir() && !entry.isSymLink() ? QDir{entry.filePath()}.removeRecursively() : QFile::remove(entry.filePath());
        if (!removed && !firstError)
            firstError = QStringLiteral("could not remove %1").arg(entry.filePath());
    }
    return firstError;
}

} // namespace sorvel::session
