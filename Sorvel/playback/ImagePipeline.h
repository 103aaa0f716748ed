#pragma once
// The app's image loading over the disk cache: a cached image is read from SorvelImageLibrary, any other
// is fetched from the server and stored there. The prefetcher loads lists of addresses in the
// background, at most two at a time, so downloaded music keeps its artwork offline.
//
// Threads: the pipeline lives on the thread that made it (the main thread) and sends its requests
// there; cachedImage() and startPrefetching() may be called from any thread.

#include "Sorvel/playback/SorvelImageLibrary.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <QSet>

#include <deque>
#include <optional>

namespace sorvel::playback {

class ImagePipeline : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxConcurrentPrefetches = 2;
    static constexpr int kTransferTimeoutMs = 60'000;

    explicit ImagePipeline(SorvelImageLibrary& library, QObject* parent = nullptr);
    /// Requests still under way end with none.
    ~ImagePipeline() override;

    /// The stored bytes for `url`, without any network request. Any thread.
    std::optional<QByteArray> cachedImage(const QUrl& url) const;
    /// Where the images are kept; it outlives the pipeline.
    SorvelImageLibrary& library() const { return m_library; }
    /// The library's key of an image address.
    static QString key(const QUrl& url) { return url.toString(QUrl::FullyEncoded); }

    /// The stored bytes, else the server's (stored when the reply is a non-empty 2xx). None when the
    /// image cannot be had. When `cancelOnDestroyed` is given (alive at the call), destroying it aborts the
    /// request, which then gives none. Pipeline's thread; never throws.
    QCoro::Task<std::optional<QByteArray>> image(QUrl url, const QObject* cancelOnDestroyed = nullptr);

    /// Queues the addresses not yet stored and returns at once. Any thread.
    void startPrefetching(const QList<QUrl>& urls);

    /// Addresses queued or loading by the prefetcher. Pipeline's thread.
    int pendingPrefetches() const { return int(m_queue.size()) + int(m_loading.size()); }

signals:
    /// The prefetcher has nothing left to load.
    void prefetchIdle();

private:
    void enqueue(const QList<QUrl>& urls);
    void pump();
    QCoro::Task<> prefetch(QUrl url);

    SorvelImageLibrary& m_library;
    QNetworkAccessManager m_network;
    std::deque<QUrl> m_queue;
    QSet<QString> m_loading; // keys being fetched by the prefetcher
};

} // namespace sorvel::playback
