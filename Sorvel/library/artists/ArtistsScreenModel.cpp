/*
 * Builds the live artist list afresh on each rebuild, and leaves it null without a store.
 */
#include "Sorvel/library/artists/ArtistsScreenModel.h"

#include "Sorvel/library/artists/ArtistQueries.h"
#include "Sorvel/model/PersistenceManager.h"

namespace sorvel::library {

ArtistsScreenModel::ArtistsScreenModel(QObject* parent) : ScreenModel(parent) {}
ArtistsScreenModel::~ArtistsScreenModel() = default;

void ArtistsScreenModel::rebuild()
{
    m_artists.reset();
    if (auto* persistence = this->persistence())
        m_artists = makeArtistList(*persistence, artistsListRequest(model::SorvelQuery{persistence->store()}));
    // Emitted without a store too, so that readers drop the list destroyed above.
    emit artistsChanged();
}

} // namespace sorvel::library
