/*
 * Turns a hash and a corner radius into a blurhash provider address, and adds the same kind of
 * shape suffix to artwork addresses. Both setters end in update(), which derives the source again
 * and emits the one signal that the properties share.
 */
#include "BlurhashImage/BlurhashPlaceholder.h"

#include "BlurhashImage/ImageShape.h"
#include "UnifiedBlurHash/BlurHash.h"

#include <algorithm>

namespace blurhashimage {

QUrl BlurhashPlaceholder::sourceFor(const QString& hash, int cornerRadius)
{
    if (!unifiedblurhash::isDecodable(hash))
        return {};
    return QUrl(QStringLiteral("image://blurhash/") + QString::fromLatin1(QUrl::toPercentEncoding(hash))
                    + shapeSuffix(ImageShape{cornerRadius, false}),
                QUrl::StrictMode);
}

QUrl BlurhashPlaceholder::shapedArtwork(const QUrl& artwork, int cornerRadius, bool fit)
{
    // The suffix brings its own "?", so an address that already has a query is left alone.
    if (cornerRadius <= 0 || artwork.scheme() != QLatin1String("image") || artwork.host() != QLatin1String("artwork")
        || artwork.hasQuery())
        return artwork;
    return QUrl(artwork.toString(QUrl::FullyEncoded) + shapeSuffix(ImageShape{cornerRadius, fit}), QUrl::StrictMode);
}

void BlurhashPlaceholder::setHash(const QString& hash)
{
    if (hash == m_hash)
        return;
    m_hash = hash;
    update();
}

void BlurhashPlaceholder::setCornerRadius(int pixels)
{
    // Clamped before the comparison, so -5 on square corners counts as no change.
    pixels = std::max(0, pixels);
    if (pixels == m_cornerRadius)
        return;
    m_cornerRadius = pixels;
    update();
}

void BlurhashPlaceholder::update()
{
    m_source = sourceFor(m_hash, m_cornerRadius);
    emit hashChanged();
}

} // namespace blurhashimage
