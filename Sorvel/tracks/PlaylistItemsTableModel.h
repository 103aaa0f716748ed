#pragma once
// The table of one playlist's entries in six columns (marker, title, artists, album, duration,
// favourite), in the playlist's order. Rows are read by one joined query on a reader thread and kept
// current by a diff by entry. An entry whose track is gone keeps its row, shows nothing and does not
// play; playing hands on only the entries with tracks, with the activated row counted among them, so
// the index and the list agree. A track listed twice marks its first row while it plays.

#include "Sorvel/model/TrackTableQueries.h"
#include "Sorvel/tracks/TrackTableModel.h"

#include <QStringList>

#include <vector>

namespace sorvel::tracks {

using model::PlaylistItemRow;

// The base named in full: QML's type registrar finds a base only by its qualified name.
class PlaylistItemsTableModel : public sorvel::tracks::TrackTableModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString playlistId READ playlistId WRITE setPlaylistId NOTIFY playlistIdChanged)
    /// Whether an activated row plays the playlist through the app state; off, activated() alone tells
    /// the host, which plays as it wants.
    Q_PROPERTY(bool playsOnActivate MEMBER m_playsOnActivate NOTIFY playsOnActivateChanged)
public:
    /// As trackColumns() lays them out.
    enum Column { Marker, Title, Artists, Album, Duration, Favorite, ColumnCount };
    Q_ENUM(Column)

    explicit PlaylistItemsTableModel(QObject* parent = nullptr);

    QString playlistId() const { return m_playlistId; }
    void setPlaylistId(const QString& id);
    const std::vector<PlaylistItemRow>& rows() const { return m_rows; }

    void activate(int row) override;
    QString trackIdForRow(int row) const override;

signals:
    void playlistIdChanged();
    void playsOnActivateChanged();
    /// A row with a track was activated: the tracks of the rows that have one, in table order, and
    /// the activated row's place among them.
    void activated(const QStringList& trackIds, int index);

protected:
    int shownRows() const override { return static_cast<int>(m_rows.size()); }
    bool isFavorite(int row) const override;
    QString cellText(int row, int column) const override;
    /// The entry: a track may stand in the playlist twice.
    QString rowKey(int row) const override;
    QSet<QString> readTables() const override;
    void requery() override;

private:
    QString m_playlistId;
    std::vector<PlaylistItemRow> m_rows;
    bool m_playsOnActivate = true;
};

} // namespace sorvel::tracks
