#include "BlurhashImage/BlurhashPlaceholder.h"

#include "UnifiedBlurHash/BlurHash.h"

namespace blurhashimage {

QUrl BlurhashPlaceholder::sourceFor(const QString& hash)
{
    if (!unifiedblurhash::isDecodable(hash))
        return {};
    return QUrl(QStringLiteral("image://blurhash/") + QString::fromLatin1(QUrl::toPercentEncoding(hash)),
                QUrl::StrictMode);
}

void BlurhashPlaceholder::setHash(const QString& hash)
{
    if (hash == m_hash)
        return;
    m_hash = hash;
    m_source = sourceFor(hash);
    emit hashChanged();
}

} // namespace blurhashimage
