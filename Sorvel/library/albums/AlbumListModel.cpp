/*
 * Builds the live list behind an album grid from a table of role names and one function that turns
 * an album and a role into a cell's value. That function uses both text helpers, so each row
 * offers the artist line and the year line, and switching between them needs no new list. Missing
 * ids and blurhashes become empty strings, and a missing name becomes a translated placeholder.
 */
#include "Sorvel/library/albums/AlbumListModel.h"

#include "BlurhashImage/ArtworkSource.h"
#include "Sorvel/model/DragIdentifiers.h"

#include <QCoreApplication>

namespace sorvel::library {

QString albumCellTitle(const model::Album& album)
{
    return album.name.value_or(QCoreApplication::translate("AlbumGrid", "Untitled album"));
}

QString albumCellSecondLine(const model::Album& album, AlbumGridSecondaryTitleType type)
{
    if (type == AlbumGridSecondaryTitleType::Artist)
        return album.artistName();
    // Zero stands for an unknown year, so it is caught before formatting and no cell reads "0".
    if (album.releaseYear_ == 0)
        //: Unknown release year in artist album grid
        return QCoreApplication::translate("AlbumGrid", "Unknown");
    return QString::number(album.releaseYear_); // plain digits, no grouping
}

std::unique_ptr<AlbumListModel> makeAlbumListModel(model::PersistenceManager& persistence, model::FetchRequest request,
                                                   QObject* parent)
{
    // QML reads the values by these names. A new role needs an entry here and a case in the switch
    // below, which otherwise returns an invalid QVariant.
    static const QHash<int, QByteArray> roles{
        {AlbumIdRole, "albumId"},        {AlbumTitleRole, "title"},       {AlbumArtistLineRole, "artistLine"},
        {AlbumYearLineRole, "yearLine"}, {AlbumFavoriteRole, "favorite"}, {AlbumArtworkRole, "artworkSource"},
        {AlbumBlurhashRole, "blurhash"}, {AlbumArtistIdRole, "artistId"}, {AlbumDragDataRole, "dragData"},
    };
    return std::make_unique<AlbumListModel>(
        persistence, std::move(request), roles,
        [](const model::Album& album, int role) -> QVariant {
            switch (role) {
            case AlbumIdRole: return album.id.value_or(QString{});
            // Shares the title's case, so a plain Qt view asking for the default text shows the
            // album's name.
            case Qt::DisplayRole:
            case AlbumTitleRole: return albumCellTitle(album);
            case AlbumArtistLineRole: return albumCellSecondLine(album, AlbumGridSecondaryTitleType::Artist);
            case AlbumYearLineRole: return albumCellSecondLine(album, AlbumGridSecondaryTitleType::Year);
            case AlbumFavoriteRole: return album.isFavorite;
            case AlbumArtworkRole: return blurhashimage::artworkSource(album.id, album.primaryImageTag);
            case AlbumBlurhashRole: return album.primaryImageBlurhash.value_or(QString{});
            case AlbumArtistIdRole: return album.artistId.value_or(QString{});
            // The payload is built from the id alone, so an album without one gets an empty
            // string.
            case AlbumDragDataRole: return album.id ? QString::fromUtf8(model::AlbumId{*album.id}.toJson()) : QString{};
            }
            return {};
        },
        parent);
}

} // namespace sorvel::library
