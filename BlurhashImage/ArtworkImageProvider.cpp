#include "BlurhashImage/ArtworkImageProvider.h"

#include "BlurhashImage/ProviderResponse.h"
#include "SorvelLog/Handoff.h"

#include <QMetaObject>

namespace blurhashimage {

ArtworkImageProvider::ArtworkImageProvider(std::shared_ptr<ArtworkLoader> loader) : m_loader(std::move(loader)) {}

QQuickImageResponse* ArtworkImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    auto* response = new ProviderResponse;
    const auto handle = response->handle();
    const auto source = ArtworkSource::fromId(id);
    if (!source) {
        handle->finish({}, QStringLiteral("Not an artwork source: %1").arg(id));
        return response;
    }
    // The loader is reached only through queued calls on its thread, in the order they were posted, so a
    // cancel always finds the ticket of the load it follows.
    auto ticket = std::make_shared<quint64>(0);
    std::weak_ptr<ArtworkLoader> weakLoader = m_loader;
    handle->setOnCancel([weakLoader, ticket] {
        if (const auto loader = weakLoader.lock())
            sorvel::postTo(
                loader.get(), [loader, ticket] { loader->cancel(*ticket); }, Qt::QueuedConnection);
    });
    sorvel::postTo(
        m_loader.get(),
        [loader = m_loader.get(), handle, ticket, source = *source, requestedSize] {
            if (handle->done())
                return; // cancelled before it started
            *ticket = loader->load(source, requestedSize, [handle](QImage image) { handle->finish(std::move(image)); });
        },
        Qt::QueuedConnection);
    return response;
}

} // namespace blurhashimage
