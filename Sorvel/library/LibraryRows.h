#pragma once
// The live lists of the artist, genre and library screens: each is the store's live query model over a
// request built by the query builders, with the roles its QML delegate reads.

#include "Sorvel/library/albums/AlbumListModel.h"
#include "Sorvel/model/Entities.h"
#include "Sorvel/model/LiveQueryModel.h"

#include <QString>

#include <memory>

namespace sorvel::library {

/// Roles of the artists list.
enum ArtistRole { ArtistIdRole = Qt::UserRole + 1, ArtistNameRole, ArtistArtworkRole, ArtistBlurhashRole };
using ArtistListModel = model::RecordListModel<model::Artist>;
std::unique_ptr<ArtistListModel> makeArtistList(model::PersistenceManager& persistence, model::FetchRequest request,
                                                QObject* parent = nullptr);
/// An artist's name as rows and headings show it.
QString artistDisplayName(const model::Artist& artist);

/// Roles of the genres list.
enum GenreRole { GenreNameRole = Qt::UserRole + 1, GenreTitleRole };
using GenreListModel = model::RecordListModel<model::Genre>;
std::unique_ptr<GenreListModel> makeGenreList(model::PersistenceManager& persistence, model::FetchRequest request,
                                              QObject* parent = nullptr);

/// The artist's top songs: tracks with their album's release year, which the track rows do not carry.
class TopSongsModel : public model::LiveQueryModel {
    Q_OBJECT
public:
    enum Role { TrackIdRole = Qt::UserRole + 1, TitleRole, SubtitleRole, ArtworkRole, BlurhashRole, LastInColumnRole };

    TopSongsModel(model::PersistenceManager& persistence, model::FetchRequest request, QObject* parent = nullptr);
    ~TopSongsModel() override;

    QHash<int, QByteArray> roleNames() const override;
    std::optional<model::Track> track(int row) const;
    /// "Album · 2019", or the album alone when its year is unknown ("Untitled album" without an album).
    static QString subtitle(const model::Track& track, qint64 releaseYear);

protected:
    std::shared_ptr<const Window> readWindow(model::Store& store, const model::FetchRequest& request) const override;
    QVariant windowData(const Window& window, int offsetInWindow, int role) const override;

private:
    struct Rows;
};

} // namespace sorvel::library
