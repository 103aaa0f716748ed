#pragma once
// Loads artwork for the "artwork" image provider: from a memory cache bounded in bytes, else through the
// app's image pipeline (disk cache, then server), decoded and shaped (ImageShape) off the main thread at the size it is shown.
// A cancelled load aborts its server request and never calls back.
//
// Threads: main thread only; the provider posts its calls here.

#include "BlurhashImage/ArtworkSource.h"

#include <qcoro/qcorotask.h>

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>
#include <memory>

namespace sorvel::playback {
class ImagePipeline;
class SorvelImageLibrary;
} // namespace sorvel::playback

namespace blurhashimage {

class ArtworkLoader : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultMemoryCacheBytes = 96ll * 1024 * 1024;
    using Done = std::function<void(QImage)>;

    ArtworkLoader(sorvel::playback::ImagePipeline& pipeline, std::shared_ptr<const ArtworkAddressSource> addresses,
                  qint64 memoryCacheBytes = kDefaultMemoryCacheBytes, QObject* parent = nullptr);

    /// Starts a load and returns its ticket. `done` gets the image, or a null image when there is none
    /// (signed out, no such image, a failed request, undecodable bytes); it may run before load() returns
    /// (a memory cache hit). `requestedSize` with a zero or negative side leaves that side free.
    quint64 load(ArtworkSource source, QSize requestedSize, Done done);
    /// Drops a load: its `done` never runs and its server request is aborted. Unknown tickets are ignored.
    void cancel(quint64 ticket);

    /// Loads started and not yet ended.
    int pendingLoads() const { return int(m_tickets.size()); }
    /// Load tasks still running, cancelled ones included until their request has ended.
    int runningTasks() const { return m_runningTasks; }
    qint64 cachedBytes() const { return m_memory.totalCost(); }
    qint64 memoryCacheLimit() const { return m_memory.maxCost(); }

    /// `bytes` decoded and scaled down, keeping the aspect ratio, to the smallest size that covers
    /// `requestedSize` (never up); a null image for bytes that are no image. Any thread.
    static QImage decodeScaled(const QByteArray& bytes, QSize requestedSize);

signals:
    /// A load was asked for.
    void loadStarted(quint64 ticket);
    /// A load ended: delivered, failed or cancelled.
    void loadEnded(quint64 ticket);
    /// The last running task ended.
    void tasksIdle();

private:
    QCoro::Task<> run(quint64 ticket, ArtworkSource source, QSize requestedSize, QString cacheKey, Done done);
    bool live(quint64 ticket) const { return m_tickets.contains(ticket); }
    void end(quint64 ticket);

    // The pipeline may go before this loader (its owner goes before the engine's deferred deletes run):
    // loads then end without an image. Its library outlives both.
    QPointer<sorvel::playback::ImagePipeline> m_pipeline;
    sorvel::playback::SorvelImageLibrary& m_library;
    const std::shared_ptr<const ArtworkAddressSource> m_addresses;
    QCache<QString, QImage> m_memory;
    // Each running load owns a token object; destroying it aborts the load's server request.
    QHash<quint64, QObject*> m_tickets;
    quint64 m_nextTicket = 1;
    int m_runningTasks = 0;
};

} // namespace blurhashimage
