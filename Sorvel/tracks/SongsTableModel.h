#pragma once
// The songs table: every track of the enabled libraries in seven columns (marker, title, artists,
// album, duration, date added, favourite). Rows are compact values read by one joined query on a
// reader thread; a change of the store is coalesced, re-read there and applied as a diff by id, so
// the scroll position and the selection survive. The marker follows the playing track.

#include "Sorvel/model/Entities.h"
#include "Sorvel/model/TrackTableQueries.h"
#include "Sorvel/model/ValueTypes.h"
#include "Sorvel/tracks/StoreReader.h"
#include "Sorvel/tracks/TrackTableModel.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace sorvel::tracks {

using model::SongRow;

// The base named in full: QML's type registrar finds a base only by its qualified name.
class SongsTableModel : public sorvel::tracks::TrackTableModel {
    Q_OBJECT
    QML_ELEMENT
    /// "title", "artists", "album" or "dateAdded".
    Q_PROPERTY(QString sortColumn READ sortColumn WRITE setSortColumn NOTIFY sortColumnChanged)
    /// A stored song order ("albumName", "albumArtist", "releaseYear", "dateAdded", "playCount",
    /// "sortName"); it takes over from sortColumn. Any other value: sortColumn orders.
    Q_PROPERTY(QString sortOrder READ sortOrder WRITE setSortOrder NOTIFY sortOrderChanged)
    /// Only the favourite songs (the favourites screen).
    Q_PROPERTY(bool favoritesOnly READ favoritesOnly WRITE setFavoritesOnly NOTIFY favoritesOnlyChanged)
public:
    /// As trackColumns() lays them out.
    enum Column { Marker, Title, Artists, Album, Duration, DateAdded, Favorite, ColumnCount };
    /// Rows read first after a new order, so the table shows at once over a large library.
    static constexpr int kFirstWindow = 200;
    Q_ENUM(Column)

    /// 65 s read "01:05", an hour and five minutes "65:00".
    static QString formatDuration(qint64 seconds);
    /// The stored order a click on a sortable header asks for (title: sort name, artists: album
    /// artist, album: album name, date added: date added); none for a column that does not sort.
    static std::optional<model::SortOrder> orderForColumn(const QString& column);

    explicit SongsTableModel(QObject* parent = nullptr);

    QString sortOrder() const { return m_sortOrder; }
    void setSortOrder(const QString& order);
    bool favoritesOnly() const { return m_favoritesOnly; }
    void setFavoritesOnly(bool only);
    QString sortColumn() const { return m_sortColumn; }
    void setSortColumn(const QString& column);
    const std::vector<SongRow>& rows() const { return m_rows; }

    void activate(int row) override;
    QString trackIdForRow(int row) const override;

signals:
    void sortColumnChanged();
    void sortOrderChanged();
    void favoritesOnlyChanged();
    /// A row was activated: every row's track id in table order, and the activated row.
    void activated(const QStringList& trackIds, int row);

protected:
    int shownRows() const override { return static_cast<int>(m_rows.size()); }
    bool isFavorite(int row) const override;
    QString cellText(int row, int column) const override;
    QSet<QString> readTables() const override;
    void requery() override;

private:
    model::SongsQuery::Order order() const;

    QString m_sortColumn = QStringLiteral("title");
    QString m_sortOrder;
    bool m_favoritesOnly = false;
    bool m_windowFirst = true; // the next read starts with the first window
    std::vector<SongRow> m_rows;
    mutable QHash<qint64, QString> m_days; // the texts of the days shown, by Julian day
};

} // namespace sorvel::tracks
