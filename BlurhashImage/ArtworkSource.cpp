/*
 * Converts between an artwork source and its image URL, and resolves a source to a server address
 * through the current client. `toUrl` and `fromId` are inverses and must change together: parts
 * are encoded one by one, joined with slashes, and the shape suffix comes last.
 */
#include "BlurhashImage/ArtworkSource.h"

#include "server-client/Client.h"

#include <QStringList>

namespace blurhashimage {

namespace {

// Encodes a slash inside a part as %2F, so `fromId` can split on the plain slashes before
// decoding.
QString encoded(const QString& part) { return QString::fromLatin1(QUrl::toPercentEncoding(part)); }

QString decoded(const QString& part) { return QUrl::fromPercentEncoding(part.toUtf8()); }

} // namespace

QUrl ArtworkSource::toUrl() const
{
    if (itemId.isEmpty())
        return {};
    QString text = QStringLiteral("image://artwork/") + encoded(itemId) + QLatin1Char('/') + encoded(imageType);
    if (tag)
        text += QLatin1Char('/') + encoded(*tag);
    text += shapeSuffix(shape);
    return QUrl(text, QUrl::StrictMode);
}

std::optional<ArtworkSource> ArtworkSource::fromId(const QString& shapedId)
{
    // The shape comes off first, or its suffix would end up in the last part.
    const auto [id, shape] = splitShape(shapedId);
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    ArtworkSource source{decoded(parts[0]), decoded(parts[1]), std::nullopt, shape};
    // An absent tag and an empty one differ: "abc/Primary" leaves it unset, while "abc/Primary/"
    // splits into three parts and sets an empty tag.
    if (parts.size() == 3)
        source.tag = decoded(parts[2]);
    if (source.itemId.isEmpty() || !sorvel::client::Client::imageTypeFromRaw(source.imageType))
        return std::nullopt;
    return source;
}

QUrl artworkSource(const std::optional<QString>& itemId, const std::optional<QString>& tag, const QString& imageType)
{
    if (!itemId || itemId->isEmpty())
        return {};
    return ArtworkSource{*itemId, imageType, tag}.toUrl();
}

ClientArtworkAddresses::ClientArtworkAddresses(std::function<std::shared_ptr<sorvel::client::Client>()> currentClient)
    : m_currentClient(std::move(currentClient))
{
}

std::optional<QUrl> ClientArtworkAddresses::imageUrl(const ArtworkSource& source) const
{
    // The client is fetched anew on each call, so a change of session takes effect with the next
    // load.
    const auto client = m_currentClient ? m_currentClient() : nullptr;
    const auto type = sorvel::client::Client::imageTypeFromRaw(source.imageType);
    if (!client || !type)
        return std::nullopt;
    return client->imageUrl(source.itemId, *type, source.tag);
}

} // namespace blurhashimage
