/*
 * Turns each cover into a map with the keys "source" and "blurhash", in the order given; no covers
 * give an empty list, and a cover is never skipped.
 */
#include "Sorvel/tracks/MosaicSources.h"

#include "BlurhashImage/ArtworkSource.h"

#include <QVariantMap>

namespace sorvel::tracks {

QVariantList mosaicSources(const std::vector<model::MosaicCover>& covers)
{
    QVariantList sources;
    sources.reserve(static_cast<qsizetype>(covers.size()));
    for (const model::MosaicCover& cover : covers)
        sources.append(QVariantMap{{QStringLiteral("source"), blurhashimage::artworkSource(cover.itemId, cover.imageTag)},
                                   {QStringLiteral("blurhash"), cover.blurhash}});
    return sources;
}

} // namespace sorvel::tracks
