#pragma once
// Installs the artwork view's image providers on an engine: "blurhash" (placeholders), "artwork" (server
// artwork through the app's image pipeline) and "themeicon" (the cover placeholder's icon). The
// composition root calls this once, before it loads any QML that shows artwork.

#include "BlurhashImage/ArtworkLoader.h"
#include "BlurhashImage/ArtworkSource.h"

#include <memory>

class QQmlEngine;
namespace sorvel::playback {
class ImagePipeline;
}

namespace blurhashimage {

struct ImageProviderOptions {
    qint64 memoryCacheBytes = ArtworkLoader::kDefaultMemoryCacheBytes;
};

/// `pipeline` must outlive the engine. Returns the artwork loader (main thread), for figures and tests.
std::shared_ptr<ArtworkLoader> installImageProviders(QQmlEngine& engine, sorvel::playback::ImagePipeline& pipeline,
                                                     std::shared_ptr<const ArtworkAddressSource> addresses,
                                                     ImageProviderOptions options = {});

} // namespace blurhashimage
