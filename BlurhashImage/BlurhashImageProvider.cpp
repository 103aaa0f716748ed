#include "BlurhashImage/BlurhashImageProvider.h"

#include "UnifiedBlurHash/BlurHash.h"

#include "BlurhashImage/ProviderResponse.h"

#include <QMutexLocker>
#include <QThreadPool>
#include <QUrl>

namespace blurhashimage {

std::optional<QImage> BlurhashCache::placeholder(const QString& hash)
{
    {
        QMutexLocker lock(&m_mutex);
        if (const QImage* cached = m_images.object(hash))
            return *cached;
    }
    auto image = unifiedblurhash::decode(hash, QSizeF(8, 8), 1.0f);
    if (!image)
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    m_images.insert(hash, new QImage(*image));
    return image;
}

int BlurhashCache::size() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_images.size());
}

BlurhashImageProvider::BlurhashImageProvider()
    : m_cache(std::make_shared<BlurhashCache>())
{
}

QQuickImageResponse* BlurhashImageProvider::requestImageResponse(const QString& id, const QSize&)
{
    auto* response = new ProviderResponse;
    QThreadPool::globalInstance()->start(
        [handle = response->handle(), cache = m_cache, hash = QUrl::fromPercentEncoding(id.toUtf8())] {
            if (handle->done())
                return;   // cancelled before it ran
            if (auto image = cache->placeholder(hash))
                handle->finish(*image);
            else
                handle->finish({}, QStringLiteral("Not a BlurHash: %1").arg(hash));
        });
    return response;
}

} // namespace blurhashimage
