/*
 * Answers each load under a ticket, either at once from the memory cache or through a coroutine
 * that reads the disk cache, falls back to the pipeline, then decodes and shapes on a pool thread.
 * Ticket bookkeeping and `done` stay on the loader's own thread. A ticket's presence in
 * `m_tickets` is what keeps a load alive: cancelling removes it, and the coroutine stops at its
 * next check.
 */
#include "BlurhashImage/ArtworkLoader.h"

#include "Sorvel/playback/ImagePipeline.h"
#include "SorvelLog/Handoff.h"

#include <qcoro/qcorofuture.h>

#include <QBuffer>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace blurhashimage {

namespace {

std::optional<QByteArray> readCached(const sorvel::playback::SorvelImageLibrary* library, const QUrl& url)
{
    return library->imageData(sorvel::playback::ImagePipeline::key(url));
}

} // namespace

ArtworkLoader::ArtworkLoader(sorvel::playback::ImagePipeline& pipeline, std::shared_ptr<const ArtworkAddressSource> addresses,
                             qint64 memoryCacheBytes, QObject* parent)
    : QObject(parent)
    , m_pipeline(&pipeline)
    , m_library(pipeline.library())
    , m_addresses(std::move(addresses))
    , m_memory(memoryCacheBytes)
{
}

quint64 ArtworkLoader::load(ArtworkSource source, QSize requestedSize, Done done)
{
    const quint64 ticket = m_nextTicket++;
    emit loadStarted(ticket);
    // The size is part of the key because the cached image is already scaled and shaped; the same
    // source at 200x300 and 400x600 takes two entries.
    QString key = source.toUrl().toString() + QLatin1Char('@') + QString::number(requestedSize.width()) + QLatin1Char('x')
                  + QString::number(requestedSize.height());
    // On a hit `done` runs before the caller has the ticket, which never enters `m_tickets`, so a
    // later cancel of it does nothing.
    if (const QImage* cached = m_memory.object(key)) {
        done(*cached);
        emit loadEnded(ticket);
        return ticket;
    }
    m_tickets.insert(ticket, new QObject(this));
    run(ticket, std::move(source), requestedSize, std::move(key), std::move(done));
    return ticket;
}

void ArtworkLoader::cancel(quint64 ticket)
{
    if (live(ticket))
        end(ticket);
}

// Emits `loadEnded` even for an unknown ticket, so callers must know the load is live.
void ArtworkLoader::end(quint64 ticket)
{
    delete m_tickets.take(ticket); // aborts a request still running
    emit loadEnded(ticket);
}

QCoro::Task<> ArtworkLoader::run(quint64 ticket, ArtworkSource source, QSize requestedSize, QString cacheKey, Done done)
{
    // The loader can be destroyed while this coroutine is suspended, so after each wait `self` is
    // tested before `live()`, which reads a member.
    QPointer self{this};
    ++m_runningTasks;
    // Counts the task out on every path, unless the loader went first.
    struct Running {
        QPointer<ArtworkLoader> loader;
        ~Running()
        {
            if (loader && --loader->m_runningTasks == 0)
                emit loader->tasksIdle();
        }
    } running{self};
    std::optional<QUrl> url;
    if (m_addresses)
        url = m_addresses->imageUrl(source);
    if (!url || !m_pipeline) {
        done({});
        end(ticket);
        co_return;
    }

    // The disk cache is read on a worker, so a scrolling grid never waits for the disk.
    QFuture<sorvel::PoolResult<std::optional<QByteArray>>> cached =
        sorvel::runOn(*QThreadPool::globalInstance(), [library = &m_library, url = *url] { return readCached(library, url); });
    sorvel::PoolResult<std::optional<QByteArray>> read = co_await cached;
    std::optional<QByteArray> bytes = std::move(read.value);
    if (!self || !live(ticket))
        co_return;
    // The pipeline is tested again because it may have gone during the disk read; `bytes` then
    // stays empty and `done` gets a null image.
    if (!bytes && m_pipeline) {
        bytes = co_await m_pipeline->image(*url, m_tickets.value(ticket));
        if (!self || !live(ticket))
            co_return;
    }
    QImage image;
    if (bytes) {
        QFuture<sorvel::PoolResult<QImage>> decoded =
            sorvel::runOn(*QThreadPool::globalInstance(), [bytes = std::move(*bytes), requestedSize, shape = source.shape] {
                return shaped(decodeScaled(bytes, requestedSize), requestedSize, shape);
            });
        sorvel::PoolResult<QImage> made = co_await decoded;
        image = std::move(made.value);
        if (!self || !live(ticket))
            co_return;
    }
    // Null images aren't stored, so a failed load is tried again on the next request. The cost is
    // the decoded size in bytes, matching the cache's limit.
    if (!image.isNull())
        m_memory.insert(cacheKey, new QImage(image), qint64(image.sizeInBytes()));
    done(std::move(image));
    end(ticket);
}

QImage ArtworkLoader::decodeScaled(const QByteArray& bytes, QSize requestedSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    const bool freeWidth = requestedSize.width() <= 0;
    const bool freeHeight = requestedSize.height() <= 0;
    if (full.isValid() && !full.isEmpty() && !(freeWidth && freeHeight)) {
        const double sx = freeWidth ? 0.0 : double(requestedSize.width()) / full.width();
        const double sy = freeHeight ? 0.0 : double(requestedSize.height()) / full.height();
        // The larger factor makes the result cover the request: 400x800 asked for at 200x200 gives
        // 0.5 and 0.25, so 0.5 and 200x400. A free side contributes 0 and leaves the choice to the
        // other. Rounding up keeps a side from falling short.
        const double scale = std::max(sx, sy);
        if (scale > 0 && scale < 1) {
            reader.setScaledSize(
                QSize(std::max(1, int(std::ceil(full.width() * scale))), std::max(1, int(std::ceil(full.height() * scale)))));
        }
    }
    return reader.read();
}

} // namespace blurhashimage
