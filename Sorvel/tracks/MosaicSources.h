#pragma once
// A list's mosaic covers as the CoverMosaic item takes them: [{source: image://artwork/…, blurhash}].

#include "Sorvel/model/MosaicQueries.h"

#include <QVariantList>

#include <vector>

namespace sorvel::tracks {

QVariantList mosaicSources(const std::vector<model::MosaicCover>& covers);

} // namespace sorvel::tracks
