#pragma once
// The rows of a track list (album page, playlist page, favourites): the tracks of one source, narrowed
// by the search field's filter and laid out in rows of three kinds: disc headings (an album style list
// on two or more discs, discs in order, tracks by number), work headings (consecutive tracks of one
// work, when the list allows it and every track of the section names a work) and tracks. Every track
// row keeps its position in the source's order, which is what playing from it hands on.
// The source is read, filtered and laid out on a reader thread; the result is applied as a diff by
// row id. The current and highlighted rows are worked out on the GUI thread. Main thread.

#include "Sorvel/model/Entities.h"
#include "Sorvel/playback/Playback.h"
#include "Sorvel/tracks/InListFilter.h"
#include "Sorvel/model/RowDiff.h"
#include "Sorvel/tracks/StoreReader.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace sorvel::model {
class PersistenceManager;
struct StoreChange;
} // namespace sorvel::model
namespace sorvel::session {
class AppState;
}

namespace sorvel::tracks {

/// One track of the source, as read: the pair (position, track) and what its row shows.
struct TrackListEntry {
    int position = 0;
    QString trackId;
    QString name;      // "Untitled" when absent
    QString artists;   // the artist line, "Unknown artist" when absent
    QString albumName; // "Untitled album" when absent
    QString albumId;
    qint64 discNumber = 0;
    qint64 indexNumber = 0;
    qint64 durationInSeconds = 0;
    bool favorite = false;
    bool ignored = false;
    bool markedForDownload = false;
    int downloadStatus = -1; // kNoDownload, or the record's stored status
    QString imageItemId;
    QString imageTag;
    QString blurhash;
    std::optional<QString> workTitle;
    QString searchText; // joined once, for the in-list filter

    bool operator==(const TrackListEntry&) const = default;
    static TrackListEntry from(const model::Track& track, int position, int downloadStatus);
};

/// One row of the list.
struct TrackListRow {
    enum Kind { Disc, Work, Track };
    QString id; // unique among the rows: the track id (with its occurrence), or the heading's
    Kind kind = Track;
    QString heading;             // "Disc 2", or the work's title
    bool firstInSection = false; // a work heading with no space above
    QString movement;            // a track row under a work heading: that work
    TrackListEntry entry;        // track rows

    bool operator==(const TrackListRow&) const = default;
};

struct TrackListLayout {
    bool albumStyle = true;
    bool allowGroupingByMovement = false;
};

/// What the list shows for a filtered set of entries.
struct TrackListContent {
    std::vector<TrackListRow> rows;
    int trackCount = 0;
    qint64 totalSeconds = 0;
    qint64 largestIndexNumber = 0; // among tracks numbered other than 0
};

/// Lays the entries that pass the filter out in rows.
TrackListContent layOut(const std::vector<TrackListEntry>& entries, const InListFilter& filter, const TrackListLayout& layout);
/// "12 tracks · 48 minutes".
QString trackListSummary(int trackCount, qint64 totalSeconds);

class TrackListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Source source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceId READ sourceId WRITE setSourceId NOTIFY sourceChanged)
    Q_PROPERTY(QStringList trackIds READ trackIds WRITE setTrackIds NOTIFY sourceChanged)
    Q_PROPERTY(bool playlistStyle READ playlistStyle WRITE setPlaylistStyle NOTIFY layoutChanged)
    Q_PROPERTY(bool allowGroupingByMovement READ allowGroupingByMovement WRITE setAllowGroupingByMovement NOTIFY layoutChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString highlightedTrackId READ highlightedTrackId WRITE setHighlightedTrackId NOTIFY highlightedTrackIdChanged)
    Q_PROPERTY(bool playsOnActivate MEMBER m_playsOnActivate NOTIFY playsOnActivateChanged)
    Q_PROPERTY(QString currentTrackId READ currentTrackId NOTIFY currentTrackChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY currentTrackChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
    Q_PROPERTY(int trackCount READ trackCount NOTIFY contentChanged)
    Q_PROPERTY(int sourceCount READ sourceCount NOTIFY contentChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY contentChanged)
    Q_PROPERTY(int leadingItemWidth READ leadingItemWidth NOTIFY contentChanged)
public:
    enum Source { NoSource, Album, Playlist, Favorites, Tracks };
    Q_ENUM(Source)
    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole,
        HeadingRole,
        FirstInSectionRole,
        PositionRole,
        TrackIdRole,
        NameRole,
        MovementRole,
        ArtistsRole,
        AlbumNameRole,
        DurationRole,
        TrackIndexRole,
        FavoriteRole,
        IgnoredRole,
        DownloadStatusRole,
        MarkedForDownloadRole,
        ImageItemIdRole,
        ImageTagRole,
        BlurhashRole,
        CurrentRole,
        HighlightedRole
    };
    Q_ENUM(Role)

    explicit TrackListModel(QObject* parent = nullptr);
    ~TrackListModel() override;

    /// Reads from `persistence` (tests); the app state (set by PageModels) also plays and tells the
    /// playing track.
    void setPersistence(model::PersistenceManager* persistence);
    void setAppState(session::AppState* appState);
    /// The playing track and whether it plays (tests; the app state's playback tells it otherwise).
    void setNowPlaying(const QString& trackId, bool playing);

    Source source() const { return m_source; }
    void setSource(Source source);
    QString sourceId() const { return m_sourceId; }
    void setSourceId(const QString& id);
    QStringList trackIds() const { return m_trackIds; }
    void setTrackIds(const QStringList& ids);
    bool playlistStyle() const { return !m_layout.albumStyle; }
    void setPlaylistStyle(bool playlist);
    bool allowGroupingByMovement() const { return m_layout.allowGroupingByMovement; }
    void setAllowGroupingByMovement(bool allow);
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    QString highlightedTrackId() const { return m_highlightedTrackId; }
    void setHighlightedTrackId(const QString& id);
    QString currentTrackId() const { return m_mark.trackId; }
    bool playing() const { return m_mark.playing; }
    /// Store changes are gathered this long before the source is read again.
    void setCoalesceInterval(int ms) { m_coalesce.setInterval(ms); }

    bool isLoaded() const { return m_loaded; }
    int trackCount() const { return m_content.trackCount; }
    int sourceCount() const { return m_entries ? static_cast<int>(m_entries->size()) : 0; }
    qint64 totalSeconds() const { return m_content.totalSeconds; }
    QString summary() const { return trackListSummary(m_content.trackCount, m_content.totalSeconds); }
    /// Width of the number column: 0 for the playlist style, else 11 px per digit of the largest number.
    int leadingItemWidth() const;
    const std::vector<TrackListRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The row showing the track (its first occurrence), or -1.
    Q_INVOKABLE int rowOfTrack(const QString& trackId) const;
    /// A track row was clicked: plays the source from that row's position (unless playsOnActivate is
    /// false) and emits activated(). Heading rows do nothing.
    Q_INVOKABLE void activate(int row);

signals:
    void sourceChanged();
    void layoutChanged();
    void queryChanged();
    void highlightedTrackIdChanged();
    void playsOnActivateChanged();
    void currentTrackChanged();
    void loadedChanged();
    void contentChanged();
    /// A read was applied.
    void rowsRefreshed();
    /// A track row was activated: its track and its position in the source.
    void activated(const QString& trackId, int position);

private:
    struct Read;
    void scheduleRead(bool reread);
    void onRead(Read read);
    void onTablesChanged(const model::StoreChange& change);
    void onNowPlayingChanged(const QString& oldTrackId);
    void emitTrackChanged(const QString& trackId, int role);

    friend class model::RowDiffNotifier<TrackListModel>;
    model::RowDiffNotifier<TrackListModel> m_diff{*this};
    model::PersistenceManager* m_persistence = nullptr;
    QPointer<session::AppState> m_appState;
    std::unique_ptr<StoreReader> m_reader;
    QMetaObject::Connection m_changes;
    playback::ScopedConnections m_playing; // to the app state's playback
    playback::PlayingMark m_mark;
    QTimer m_coalesce;
    Source m_source = NoSource;
    QString m_sourceId;
    QStringList m_trackIds;
    TrackListLayout m_layout;
    QString m_query;
    std::shared_ptr<const InListFilter> m_filter = std::make_shared<InListFilter>();
    QString m_highlightedTrackId;
    bool m_playsOnActivate = true;
    bool m_needsRead = true;
    bool m_loaded = false;
    std::shared_ptr<const std::vector<model::Track>> m_tracks; // the source, for playing
    std::shared_ptr<const std::vector<TrackListEntry>> m_entries;
    TrackListContent m_content; // rows moved out to m_rows
    std::vector<TrackListRow> m_rows;
};

} // namespace sorvel::tracks
