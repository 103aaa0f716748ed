#pragma once
// The "artwork" image provider: image://artwork/<item>/<type>[/<tag>] (see ArtworkSource), loaded by an
// ArtworkLoader on the main thread at the size the view asks for. A request the engine cancels (its
// item went, or its source changed) cancels the load.

#include "BlurhashImage/ArtworkLoader.h"

#include <QQuickAsyncImageProvider>

#include <memory>

namespace blurhashimage {

class ArtworkImageProvider : public QQuickAsyncImageProvider {
public:
    /// `loader` lives on the main thread and is deleted there (by deleteLater) when the last holder lets go.
    explicit ArtworkImageProvider(std::shared_ptr<ArtworkLoader> loader);
    /// Called by the engine's image reader thread.
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

private:
    std::shared_ptr<ArtworkLoader> m_loader;
};

} // namespace blurhashimage
