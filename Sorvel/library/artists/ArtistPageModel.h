#pragma once
// The artist page: the artist row, its top songs, its own albums and the albums it appears on, each a
// live list, and the page's actions (play, shuffle, download, instant mix, the top songs' menu).

#include "Sorvel/library/LibraryRows.h"
#include "Sorvel/library/ScreenModel.h"
#include "Sorvel/playback/Playback.h"

#include <QAbstractItemModel>
#include <QUrl>

#include <memory>
#include <optional>

namespace sorvel::library {

class ArtistPageModel : public ScreenModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString artistId READ artistId WRITE setArtistId NOTIFY artistIdChanged)
    /// False while the store holds no row of the artist: the page shows its spinner alone.
    Q_PROPERTY(bool found READ found NOTIFY artistChanged)
    Q_PROPERTY(QString name READ name NOTIFY artistChanged)
    Q_PROPERTY(bool hasBackdrop READ hasBackdrop NOTIFY artistChanged)
    Q_PROPERTY(QUrl backdropSource READ backdropSource NOTIFY artistChanged)
    Q_PROPERTY(QString backdropBlurhash READ backdropBlurhash NOTIFY artistChanged)
    /// The artist's own picture (image://artwork/…, empty without one) and its BlurHash: the header's cover.
    Q_PROPERTY(QUrl artworkSource READ artworkSource NOTIFY artistChanged)
    Q_PROPERTY(QString artworkBlurhash READ artworkBlurhash NOTIFY artistChanged)
    Q_PROPERTY(bool markedForDownload READ markedForDownload NOTIFY artistChanged)
    Q_PROPERTY(QAbstractItemModel* topSongs READ topSongs NOTIFY listsChanged)
    Q_PROPERTY(QAbstractItemModel* albums READ albums NOTIFY listsChanged)
    Q_PROPERTY(QAbstractItemModel* appearsOn READ appearsOn NOTIFY listsChanged)
    /// The playing track's id; the top songs tint its row.
    Q_PROPERTY(QString currentTrackId READ currentTrackId NOTIFY currentTrackIdChanged)
public:
    explicit ArtistPageModel(QObject* parent = nullptr);
    ~ArtistPageModel() override;

    QString artistId() const { return m_artistId; }
    void setArtistId(const QString& id);
    bool found() const { return m_artist.has_value(); }
    QString name() const;
    bool hasBackdrop() const;
    QUrl backdropSource() const;
    QUrl artworkSource() const;
    QString artworkBlurhash() const;
    QString backdropBlurhash() const;
    bool markedForDownload() const;
    const std::optional<model::Artist>& artist() const { return m_artist; }

    TopSongsModel* topSongs() const { return m_topSongs.get(); }
    AlbumListModel* albums() const { return m_albums.get(); }
    AlbumListModel* appearsOn() const { return m_appearsOn.get(); }
    QString currentTrackId() const { return m_currentTrackId; }

    /// The header's fade for its visible share (see headerFade).
    Q_INVOKABLE static double fade(double visibleRatio);

    Q_INVOKABLE void play();
    Q_INVOKABLE void shuffle();
    /// Marks the artist for download, or removes its downloads; a store failure is logged.
    Q_INVOKABLE void download();
    Q_INVOKABLE void removeDownloads();
    /// Random tracks of the artist's genres (none without genres).
    Q_INVOKABLE void instantMix();
    /// The top songs from the one at `position`; the play records no source.
    Q_INVOKABLE void playTopSong(int position);
    Q_INVOKABLE void showDetails(int position);
    Q_INVOKABLE void playNext(int position);
    Q_INVOKABLE void playLater(int position);

signals:
    void artistIdChanged();
    void artistChanged();
    void listsChanged();
    void currentTrackIdChanged();

protected:
    void rebuild() override;

private:
    void readArtist();
    void followPlayback();
    std::vector<model::Track> topTracks() const;

    QString m_artistId;
    std::optional<model::Artist> m_artist;
    std::unique_ptr<ArtistListModel> m_artistRows;
    std::unique_ptr<TopSongsModel> m_topSongs;
    std::unique_ptr<AlbumListModel> m_albums;
    std::unique_ptr<AlbumListModel> m_appearsOn;
    QString m_currentTrackId;
    playback::ScopedConnections m_playing; // to the app state's playback
};

} // namespace sorvel::library
