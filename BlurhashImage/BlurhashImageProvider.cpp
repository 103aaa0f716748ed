/*
 * Turns BlurHash text into small placeholder images on the global thread pool, answering through
 * the response's handle. Requests share one mutex-guarded cache, which the pool jobs hold by
 * shared pointer.
 */
#include "BlurhashImage/BlurhashImageProvider.h"

#include "UnifiedBlurHash/BlurHash.h"

#include "BlurhashImage/ImageShape.h"
#include "BlurhashImage/ProviderResponse.h"
#include "SorvelLog/Handoff.h"

#include <QMutexLocker>
#include <QThreadPool>
#include <QUrl>

namespace blurhashimage {

std::optional<QImage> BlurhashCache::placeholder(const QString& hash)
{
    {
        QMutexLocker lock(&m_mutex);
        // Copied while the lock is held, since an insert from another thread could evict and
        // delete the cached object.
        if (const QImage* cached = m_images.object(hash))
            return *cached;
    }
    // Decoding happens outside the lock so other lookups needn't wait. Two threads may decode the
    // same new hash; the later insert replaces the earlier entry. Failures aren't cached.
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

BlurhashImageProvider::BlurhashImageProvider() : m_cache(std::make_shared<BlurhashCache>()) {}

QQuickImageResponse* BlurhashImageProvider::requestImageResponse(const QString& shapedId, const QSize& requestedSize)
{
    auto* response = new ProviderResponse;
    // The shape is split off before percent-decoding because a BlurHash can itself contain '?' or
    // '%'.
    const auto [id, shape] = splitShape(shapedId);
    sorvel::startOn(*QThreadPool::globalInstance(), [handle = response->handle(), cache = m_cache,
                                                     hash = QUrl::fromPercentEncoding(id.toUtf8()), shape = shape, requestedSize] {
        if (handle->done())
            return; // cancelled before it ran
        if (auto image = cache->placeholder(hash)) {
            // Rounded corners need the blur at the size it is shown; a square one is scaled by the view.
            if (shape.rounded() && requestedSize.width() > 0 && requestedSize.height() > 0) {
                // The aspect ratio is ignored so the 8 x 8 blur fills the whole request, such as
                // 200x300, before its corners are cut.
                handle->finish(
                    shaped(image->scaled(requestedSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), requestedSize, shape));
            } else {
                handle->finish(*image);
            }
        } else
            handle->finish({}, QStringLiteral("Not a BlurHash: %1").arg(hash));
    });
    return response;
}

} // namespace blurhashimage
