#pragma once
// The album page: the album (looked up by server id in any library), its tracks by disc, number and
// sort name, and the album artist's other albums, each a live list; and the values the page shows,
// worked out once each time one of the lists changes (not on every redraw): the state (NotFound,
// Loading while a sync runs and the album has no tracks yet, Ready), the info line, the track
// number column's width, whether rows show numbers and artists, whether "Group by Movement" is offered.
// The page's actions (play, shuffle, play from a row, go to the album artist, Group by Movement) are
// here too; the album menu's entries are AlbumMenuModel's.

#include "Sorvel/library/albums/AlbumListModel.h"
#include "Sorvel/model/Entities.h"
#include "Sorvel/model/LiveQueryModel.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/playback/Playback.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace sorvel::library {

/// Whether an album page this wide (its own width, not the window's: the sidebar and the up-next pane
/// take theirs) shows the wide layout (a regular width), else the track-list layout.
bool albumPageIsWide(double pageWidth);
/// The width reserved for track numbers: 11 per digit of the largest track number (15 at large text
/// sizes); tracks all unnumbered count as one digit.
int albumLeadingItemWidth(const std::vector<model::Track>& tracks, bool largeText);
/// "2019 · 12 tracks · 1 hour, 5 minutes"; without a year "12 tracks · 1 hour, 5 minutes".
QString albumInfoLine(qint64 releaseYear, int trackCount, qint64 totalSeconds);
/// "1 track", "2 tracks".
QString trackCountText(int count);

class AlbumPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sorvel::shell::RouteManager* routes READ routes WRITE setRoutes NOTIFY inputsChanged)
    Q_PROPERTY(QString albumId READ albumId WRITE setAlbumId NOTIFY inputsChanged)
    /// The album artist's id the destination carries (undefined or empty: none; then no other albums).
    Q_PROPERTY(QVariant artistId READ artistIdValue WRITE setArtistIdValue NOTIFY inputsChanged)
    /// A text size above the default (wider number column).
    Q_PROPERTY(bool largeText READ largeText WRITE setLargeText NOTIFY inputsChanged)

    Q_PROPERTY(State state READ state NOTIFY derivedChanged)
    Q_PROPERTY(QString title READ title NOTIFY derivedChanged)
    Q_PROPERTY(QString artistName READ artistName NOTIFY derivedChanged)
    /// The album's linked artist (empty: none): "Go to album artist" and the header's artist link.
    Q_PROPERTY(QString albumArtistId READ albumArtistId NOTIFY derivedChanged)
    Q_PROPERTY(QUrl artworkSource READ artworkSource NOTIFY derivedChanged)
    Q_PROPERTY(QString blurhash READ blurhash NOTIFY derivedChanged)
    Q_PROPERTY(int releaseYear READ releaseYear NOTIFY derivedChanged)
    Q_PROPERTY(QString infoLine READ infoLine NOTIFY derivedChanged)
    Q_PROPERTY(int trackCount READ trackCount NOTIFY derivedChanged)
    /// How many discs the tracks span (the list heads each disc when more than one).
    Q_PROPERTY(int discCount READ discCount NOTIFY derivedChanged)
    Q_PROPERTY(bool showTrackNumber READ showTrackNumber NOTIFY derivedChanged)
    Q_PROPERTY(bool showArtistLabel READ showArtistLabel NOTIFY derivedChanged)
    Q_PROPERTY(int leadingItemWidth READ leadingItemWidth NOTIFY derivedChanged)
    Q_PROPERTY(bool canGroupByMovement READ canGroupByMovement NOTIFY derivedChanged)
    Q_PROPERTY(bool groupByMovement READ groupByMovement WRITE setGroupByMovement NOTIFY groupByMovementChanged)
    Q_PROPERTY(QString moreByTitle READ moreByTitle NOTIFY derivedChanged)
    /// The album is a favourite (as the store has it; the header's heart).
    Q_PROPERTY(bool favorite READ favorite NOTIFY derivedChanged)
    /// The tracks in play order (roles trackId, title, artists, duration, indexNumber, discNumber, favorite).
    Q_PROPERTY(QAbstractItemModel* tracks READ tracks NOTIFY listsChanged)
    /// The album artist's other albums, newest release first (AlbumListModel's roles).
    Q_PROPERTY(QAbstractItemModel* otherAlbums READ otherAlbums NOTIFY listsChanged)
    Q_PROPERTY(int otherAlbumCount READ otherAlbumCount NOTIFY derivedChanged)
    /// The playing track (empty: none), for the rows' marker and their menu.
    Q_PROPERTY(QString currentTrackId READ currentTrackId NOTIFY currentTrackChanged)
public:
    /// What the page shows: "Album not found", the spinner of a sync that is still to bring the tracks,
    /// or the album.
    enum class State { NotFound, Loading, Ready };
    Q_ENUM(State)

    enum TrackRole {
        TrackIdRole = Qt::UserRole + 1,
        TrackTitleRole,
        TrackArtistsRole,
        TrackDurationRole,
        TrackIndexRole,
        TrackDiscRole,
        TrackFavoriteRole,
        TrackIgnoredRole
    };

    explicit AlbumPageModel(QObject* parent = nullptr);
    ~AlbumPageModel() override;

    void setAppState(session::AppState* appState);
    shell::RouteManager* routes() const { return m_routes; }
    void setRoutes(shell::RouteManager* routes);
    QString albumId() const { return m_albumId; }
    void setAlbumId(const QString& albumId);
    QVariant artistIdValue() const { return m_artistId.isEmpty() ? QVariant{} : QVariant{m_artistId}; }
    void setArtistIdValue(const QVariant& artistId);
    bool largeText() const { return m_largeText; }
    void setLargeText(bool large);

    State state() const { return m_state; }
    QString title() const;
    QString artistName() const;
    QString albumArtistId() const;
    QUrl artworkSource() const;
    QString blurhash() const;
    int releaseYear() const { return m_album ? int(m_album->releaseYear_) : 0; }
    QString infoLine() const { return m_infoLine; }
    int trackCount() const { return int(m_tracks.size()); }
    int discCount() const { return m_discCount; }
    bool showTrackNumber() const { return m_showTrackNumber; }
    bool showArtistLabel() const { return m_showArtistLabel; }
    int leadingItemWidth() const { return m_leadingItemWidth; }
    bool canGroupByMovement() const { return m_canGroupByMovement; }
    bool groupByMovement() const { return m_groupByMovement; }
    /// Stores the album's preference, only when it differs from the value shown.
    void setGroupByMovement(bool group);
    QString moreByTitle() const;
    bool favorite() const { return m_album && m_album->isFavorite; }
    QAbstractItemModel* tracks() const;
    QAbstractItemModel* otherAlbums() const;
    int otherAlbumCount() const;
    const std::optional<model::Album>& album() const { return m_album; }
    /// How often the derived values were worked out (once per change of a list).
    int recomputations() const { return m_recomputations; }

    QString currentTrackId() const { return m_mark.trackId; }

    Q_INVOKABLE static bool isWide(double pageWidth) { return albumPageIsWide(pageWidth); }

    /// Play from the first track; shuffle; play from the track at `row` of the page's order.
    Q_INVOKABLE void play();
    Q_INVOKABLE void shuffle();
    Q_INVOKABLE void playFrom(int row);
    /// Closes the sheets and pushes the album artist's page.
    Q_INVOKABLE void goToAlbumArtist();
    /// Flips the album's favourite mark as the store holds it now (the app state logs a failure).
    Q_INVOKABLE void toggleFavorite();

signals:
    void inputsChanged();
    void derivedChanged();
    void groupByMovementChanged();
    void listsChanged();
    void currentTrackChanged();

private:
    void rebuild();
    void recompute();
    void followSettings();
    void followPlaying();

    QPointer<session::AppState> m_appState;
    QPointer<shell::RouteManager> m_routes;
    QString m_albumId;
    QString m_artistId;
    bool m_largeText = false;
    std::unique_ptr<AlbumListModel> m_albumList;
    std::unique_ptr<model::RecordListModel<model::Track>> m_trackList;
    std::unique_ptr<AlbumListModel> m_otherAlbums;
    QMetaObject::Connection m_settingsConnection;
    playback::ScopedConnections m_playing; // to the app state's playback
    playback::PlayingMark m_mark;

    std::optional<model::Album> m_album;
    std::vector<model::Track> m_tracks;
    State m_state = State::NotFound;
    QString m_infoLine;
    bool m_showTrackNumber = false;
    bool m_showArtistLabel = false;
    int m_leadingItemWidth = 11;
    int m_discCount = 0;
    bool m_canGroupByMovement = true;
    bool m_groupByMovement = false;
    bool m_groupLoaded = false; // loaded once per page, from the first read of the album
    int m_recomputations = 0;
};

} // namespace sorvel::library
