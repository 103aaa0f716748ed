#pragma once
// The live album list every album grid shows: the rows of an album fetch request, kept current as the
// store changes (a diff by row, so cells keep their identity and the scroll position stays), with the
// roles AlbumGrid.qml's cells read. Any album request works (a screen's order, an artist's albums, a
// collection's); build one with makeAlbumListModel().

#include "Sorvel/model/Entities.h"
#include "Sorvel/model/LiveQueryModel.h"

#include <QString>

#include <memory>

namespace sorvel::library {

/// What a cell's second line shows.
enum class AlbumGridSecondaryTitleType { Artist, Year };

/// The cell's title: the name, or "Untitled album".
QString albumCellTitle(const model::Album& album);
/// The cell's second line: the display artist, or the release year in plain digits ("Unknown" for 0).
QString albumCellSecondLine(const model::Album& album, AlbumGridSecondaryTitleType type);

using AlbumListModel = model::RecordListModel<model::Album>;

enum AlbumRole {
    AlbumIdRole = Qt::UserRole + 1, // "albumId": the server id
    AlbumTitleRole,                 // "title"
    AlbumArtistLineRole,            // "artistLine": the second line in artist mode
    AlbumYearLineRole,              // "yearLine": the second line in year mode
    AlbumFavoriteRole,              // "favorite"
    AlbumArtworkRole,               // "artworkSource": image://artwork/… for BlurhashImage
    AlbumBlurhashRole,              // "blurhash"
    AlbumArtistIdRole,              // "artistId": the linked artist's server id, empty without one
    AlbumDragDataRole,              // "dragData": the album's drag payload (JSON text)
};

/// A live list over `request` (an Album request) with the roles above. Main thread.
std::unique_ptr<AlbumListModel> makeAlbumListModel(model::PersistenceManager& persistence, model::FetchRequest request,
                                                   QObject* parent = nullptr);

} // namespace sorvel::library
