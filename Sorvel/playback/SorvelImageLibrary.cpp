#include "Sorvel/playback/SorvelImageLibrary.h"

#include "Sorvel/playback/SafePath.h"
#include "Sorvel/model/Locations.h"
#include "SorvelLog/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>
#include <unistd.h>

namespace sorvel::playback {
namespace {

const auto& log()
{
    static const auto logger = sorvel::log::logger("SorvelImageLibrary");
    return logger;
}

} // namespace

const QStringList& SorvelImageLibrary::imageTypes()
{
    static const QStringList types{
        QStringLiteral("Primary"),    QStringLiteral("Art"),   QStringLiteral("Backdrop"), QStringLiteral("Banner"),
        QStringLiteral("Logo"),       QStringLiteral("Thumb"), QStringLiteral("Disc"),     QStringLiteral("Box"),
        QStringLiteral("Screenshot"), QStringLiteral("Menu"),  QStringLiteral("Chapter"),  QStringLiteral("BoxRear"),
        QStringLiteral("Profile"),
    };
    return types;
}

std::optional<SorvelImageLibrary::Key> SorvelImageLibrary::Key::fromString(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString host = url.host(QUrl::FullyEncoded);
    if (host.isEmpty())
        return std::nullopt;

    // ASCII word characters only: the two captures become a file name and a folder name.
    static const QRegularExpression pattern(QStringLiteral(R"(/Items/(\w+)/Images/(\w+))"));
    const auto match = pattern.match(url.path(QUrl::FullyEncoded));
    if (!match.hasMatch())
        return std::nullopt;
    const QString type = match.captured(2);
    if (!imageTypes().contains(type, Qt::CaseSensitive))
        return std::nullopt;

    Key key{host, match.captured(1), type, std::nullopt};
    const QUrlQuery query(url);
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (name == QLatin1String("tag")) {
            // "?tag" without "=" carries no value; "?tag=" carries the empty one.
            if (value.isEmpty() && !url.query(QUrl::FullyEncoded).contains(QLatin1String("tag=")))
                break;
            key.tag = value;
            break;
        }
    }
    return key;
}

std::optional<QByteArray> SorvelImageLibrary::imageData(const QString& key) const
{
    const auto parsed = Key::fromString(key);
    return parsed ? fileData(*parsed) : std::nullopt;
}

bool SorvelImageLibrary::containsImageData(const QString& key) const
{
    const auto parsed = Key::fromString(key);
    return parsed && containsFile(*parsed);
}

void SorvelImageLibrary::storeImageData(const QByteArray& data, const QString& key) const
{
    if (const auto parsed = Key::fromString(key))
        storeFile(data, *parsed);
}

void SorvelImageLibrary::removeImageData(const QString& key) const
{
    const auto parsed = Key::fromString(key);
    if (!parsed)
        return;
    try {
        removeFile(*parsed);
    } catch (const ImageCacheError&) {
        // A file that cannot be removed is simply kept.
    }
}

void SorvelImageLibrary::removeAll() const { SLOG(log(), debug, "removeAll", {}); }

std::optional<QString> SorvelImageLibrary::fileUrl(const Key& key) const
{
    const auto root = model::FileManager::imagesDirectory();
    if (!root)
        return std::nullopt;
    const auto folder = childPath(*root, {key.hostname, key.imageType});
    if (!folder)
        return std::nullopt;
    QDir().mkpath(*folder);
    return childPath(*folder, {key.itemId});
}

std::optional<QByteArray> SorvelImageLibrary::fileData(const Key& key) const
{
    const auto path = fileUrl(key);
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Bytes stored for another tag are old artwork: the caller fetches the new one.
    if (key.tag && storedTag(*path) != key.tag)
        return std::nullopt;
    return file.readAll();
}

bool SorvelImageLibrary::containsFile(const Key& key) const
{
    const auto path = fileUrl(key);
    if (!path || !QFileInfo(*path).isFile())
        return false;
    return storedTag(*path) == key.tag;
}

void SorvelImageLibrary::storeFile(const QByteArray& data, const Key& key) const
{
    const auto path = fileUrl(key);
    if (!path)
        return;
    // Written beside the target with its tag, then renamed over it: a reader sees the old file or the
    // new one with its own tag, never a mix, and a stale tag of the old file never survives.
    QTemporaryFile temporary(*path + QStringLiteral(".XXXXXX"));
    temporary.setAutoRemove(true);
    // On the disk before it takes the name: a crash never leaves a cut image under it.
    if (!temporary.open() || temporary.write(data) != data.size() || !temporary.flush() || ::fsync(temporary.handle()) != 0)
        return;
    setTag(key.tag, temporary.fileName());
    temporary.close();
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(*path).constData()) == 0)
        temporary.setAutoRemove(false);
}

void SorvelImageLibrary::removeFile(const Key& key) const
{
    if (!containsFile(key))
        return;
    const auto path = fileUrl(key);
    if (path && !QFile::remove(*path))
        throw ImageCacheError("Cannot remove the cached image " + path->toStdString());
}

void SorvelImageLibrary::setTag(const std::optional<QString>& tag, const QString& path)
{
    if (!tag)
        return;
    try {
        model::setExtendedAttribute(path, QString::fromLatin1(model::kImageTagAttribute), tag->toUtf8());
    } catch (const model::XAttrError&) {
        // A file system without extended attributes keeps the file untagged.
    }
}

std::optional<QString> SorvelImageLibrary::storedTag(const QString& path)
{
    try {
        const QByteArray bytes = model::extendedAttribute(path, QString::fromLatin1(model::kImageTagAttribute));
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    } catch (const model::XAttrError&) {
        return std::nullopt;
    }
}

} // namespace sorvel::playback
