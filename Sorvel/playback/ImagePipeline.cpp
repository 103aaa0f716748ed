#include "Sorvel/playback/ImagePipeline.h"

#include "SorvelLog/Log.h"
#include "SorvelLog/Handoff.h"
#include "server-client/ReplyOwner.h"
#include "server-client/Transfer.h"

#include <qcoro/qcoronetworkreply.h>

#include <QImage>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>

namespace sorvel::playback {
namespace {

const auto& imageLog()
{
    static const auto logger = sorvel::log::logger("ImagePipeline");
    return logger;
}

} // namespace

ImagePipeline::ImagePipeline(SorvelImageLibrary& library, QObject* parent) : QObject(parent), m_library(library), m_network(this) {}

ImagePipeline::~ImagePipeline()
{
    // The manager deletes its replies without finishing them, and a coroutine waiting on one would stay
    // suspended, its frame never freed: abort each, so that every request ends (with none) now. The
    // queue goes first, so that the prefetcher starts nothing as its requests end.
    m_queue.clear();
    const auto replies = m_network.findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : replies)
        reply->abort();
}

std::optional<QByteArray> ImagePipeline::cachedImage(const QUrl& url) const { return m_library.imageData(key(url)); }

QCoro::Task<std::optional<QByteArray>> ImagePipeline::image(QUrl url, const QObject* cancelOnDestroyed)
{
    if (auto cached = m_library.imageData(key(url)))
        co_return cached;
    QPointer self{this};
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    const client::ReplyOwner reply{m_network.get(request)};
    client::limitBody(*reply, client::maxBodyBytes(client::BodyKind::Image));
    // Connected before the first suspension, while the caller's object is known to be alive.
    if (cancelOnDestroyed)
        connect(cancelOnDestroyed, &QObject::destroyed, reply.get(), &QNetworkReply::abort);
    co_await reply.get();
    if (!self)
        co_return std::nullopt;
    if (client::bodyOverLimit(*reply)) {
        SLOG(imageLog(), warn, "image larger than the limit refused: " + url.path().toStdString(), {});
        co_return std::nullopt;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        co_return std::nullopt;
    const QByteArray bytes = reply->readAll();
    if (bytes.isEmpty())
        co_return std::nullopt;
    // Bytes that do not decode are no image: kept, they would stand for the artwork until its tag changes.
    if (QImage::fromData(bytes).isNull()) {
        SLOG(sorvel::log::logger("ImagePipeline"), warn, "the image could not be decoded, not cached",
             {{"path", url.path().toStdString()}, {"bytes", std::to_string(bytes.size())}});
        co_return std::nullopt;
    }
    m_library.storeImageData(bytes, key(url));
    co_return bytes;
}

void ImagePipeline::startPrefetching(const QList<QUrl>& urls)
{
    postTo(
        this, [this, urls] { enqueue(urls); }, Qt::QueuedConnection);
}

void ImagePipeline::enqueue(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls)
        m_queue.push_back(url);
    pump();
}

void ImagePipeline::pump()
{
    while (m_loading.size() < kMaxConcurrentPrefetches && !m_queue.empty()) {
        const QUrl url = m_queue.front();
        m_queue.pop_front();
        // Tracks of one album share an address: load it once.
        if (m_loading.contains(key(url)) || m_library.containsImageData(key(url)))
            continue;
        m_loading.insert(key(url));
        prefetch(url);
    }
    if (m_loading.isEmpty() && m_queue.empty())
        emit prefetchIdle();
}

QCoro::Task<> ImagePipeline::prefetch(QUrl url)
{
    QPointer self{this};
    co_await image(url); // never throws
    if (!self)
        co_return;
    m_loading.remove(key(url));
    pump();
}

} // namespace sorvel::playback
