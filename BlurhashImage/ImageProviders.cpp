#include "BlurhashImage/ImageProviders.h"

#include "BlurhashImage/ArtworkImageProvider.h"
#include "BlurhashImage/BlurhashImageProvider.h"
#include "BlurhashImage/ThemeIconProvider.h"

#include <QQmlEngine>

namespace blurhashimage {

std::shared_ptr<ArtworkLoader> installImageProviders(QQmlEngine& engine, sorvel::playback::ImagePipeline& pipeline,
                                                     std::shared_ptr<const ArtworkAddressSource> addresses,
                                                     ImageProviderOptions options)
{
    // The engine's reader thread may hold the last reference; the loader still goes on its own thread.
    std::shared_ptr<ArtworkLoader> loader(new ArtworkLoader(pipeline, std::move(addresses), options.memoryCacheBytes),
                                          [](ArtworkLoader* l) { l->deleteLater(); });
    // The engine takes ownership of each provider added, so none is deleted here. They must be
    // registered before QML asks for an address under their names.
    engine.addImageProvider(QStringLiteral("blurhash"), new BlurhashImageProvider);
    engine.addImageProvider(QStringLiteral("artwork"), new ArtworkImageProvider(loader));
    engine.addImageProvider(QStringLiteral("themeicon"), new ThemeIconProvider);
    return loader;
}

} // namespace blurhashimage
