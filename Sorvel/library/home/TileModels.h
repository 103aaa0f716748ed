#pragma once
// The live lists of the Home strips and the Downloads groups: albums, playlists, artists and tracks,
// each a RecordListModel over one request, with the roles their tiles and rows show and the
// destination a click on row n opens.

#include "Sorvel/model/LiveQueryModel.h"
#include "Sorvel/shell/ActiveView.h"

#include <QtQml/qqmlregistration.h>

namespace sorvel::library::home {

/// The roles every tile and row of these lists has.
enum TileRole {
    ItemIdRole = Qt::UserRole + 1, // the server id
    TitleRole,                     // the name, or its "Untitled …" fallback
    SubtitleRole,                  // the second line; empty: none
    ArtworkRole,                   // image://artwork/…
    BlurhashRole,
    ArtistIdRole, // an album's linked artist's id (undefined without one)
    DurationRole, // tracks: "3:05"
    FavoriteRole, // tracks
    IgnoredRole,  // tracks: left out of shuffles and mixes
    SecondsRole,  // tracks: the duration in whole seconds, for the shared track row
    CoversRole,   // playlists without an image of their own: their mosaic's covers
};
QHash<int, QByteArray> tileRoleNames();

/// "1 track", "12 tracks".
QString tracksText(qint64 count);

class AlbumTileModel : public model::RecordListModel<model::Album> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen's model")
public:
    /// What the second line says: the display artist (Home) or "Album · " and the artist (Downloads).
    enum class Subtitle { Artist, KindAndArtist };
    AlbumTileModel(model::PersistenceManager& persistence, model::FetchRequest request, Subtitle subtitle, QObject* parent = nullptr);

    /// The album page, with the album's artist when it has one, no track highlighted.
    Q_INVOKABLE sorvel::shell::ActiveView destination(int row) const;
};

// Reads each window's entry counts with its rows, on the reader thread.
class PlaylistTileModel : public model::LiveQueryModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen's model")
public:
    /// No second line (Home), or "Playlist · " and the number of entries (Downloads).
    enum class Subtitle { None, KindAndCount };
    PlaylistTileModel(model::PersistenceManager& persistence, model::FetchRequest request, Subtitle subtitle,
                      QObject* parent = nullptr);
    ~PlaylistTileModel() override;

    QHash<int, QByteArray> roleNames() const override { return tileRoleNames(); }
    std::optional<model::Playlist> record(int row) const;
    Q_INVOKABLE sorvel::shell::ActiveView destination(int row) const;

protected:
    std::shared_ptr<const Window> readWindow(model::Store& store, const model::FetchRequest& request) const override;
    QVariant windowData(const Window& window, int offsetInWindow, int role) const override;

private:
    struct Counted : Window {
        std::vector<model::Playlist> rows;
        std::vector<qint64> entries;
        std::vector<QVariantList> covers;
    };
    Subtitle m_subtitle;
};

class ArtistRowModel : public model::RecordListModel<model::Artist> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen's model")
public:
    ArtistRowModel(model::PersistenceManager& persistence, model::FetchRequest request, QObject* parent = nullptr);
    Q_INVOKABLE sorvel::shell::ActiveView destination(int row) const;
};

class TrackRowModel : public model::RecordListModel<model::Track> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen's model")
public:
    TrackRowModel(model::PersistenceManager& persistence, model::FetchRequest request, QObject* parent = nullptr);
};

} // namespace sorvel::library::home
