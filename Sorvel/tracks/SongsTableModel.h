#pragma once
// The songs table: every track of the enabled libraries in seven columns (marker, title, artists,
// album, duration, date added, favourite). Rows are compact values read by one joined query on a
// reader thread; a change of the store is coalesced, re-read there and applied as a diff by id, so
// the scroll position and the selection survive. The marker follows the playing track.

#include "Sorvel/model/Entities.h"
#include "Sorvel/model/ValueTypes.h"
#include "Sorvel/tracks/StoreReader.h"
#include "Sorvel/tracks/TrackTableModel.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace sorvel::tracks {

/// One row as the table shows it, compact: 100,000 of them are held and read anew after every change.
/// The three texts share one string; the duration and the day added are formatted when shown.
struct SongRow {
    QString id;
    QString texts;            // title, artists and album, one after the other
    qint32 artistsAt = 0;     // where the artists begin in texts
    qint32 albumAt = 0;       // where the album begins
    qint32 seconds = 0;
    bool favorite = false;
    std::optional<qint64> dayAdded;   // the local day's Julian day number

    QString title() const { return texts.left(artistsAt); }
    QString artists() const { return texts.mid(artistsAt, albumAt - artistsAt); }
    QString album() const { return texts.mid(albumAt); }
    bool operator==(const SongRow&) const = default;
};

class SongsTableModel : public TrackTableModel {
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
    enum Column { Marker, Title, Artists, Album, Duration, DateAdded, Favorite, ColumnCount };
    /// Rows read first after a new order, so the table shows at once over a large library.
    static constexpr int kFirstWindow = 200;
    Q_ENUM(Column)

    /// The column ids header clicks report and the log names.
    static QString columnId(int column);
    /// 65 s read "01:05", an hour and five minutes "65:00".
    static QString formatDuration(qint64 seconds);

    explicit SongsTableModel(QObject* parent = nullptr);

    /// The ORDER BY of a song order over tracks as "track" and their albums as "album" (the songs and
    /// favourites screens differ in the title order only).
    static QString orderByFor(model::SortOrder order, bool favorites);
    /// The query of the table's rows: tracks in `scope` (a predicate over "track"), in `orderBy`, the
    /// first `limit` of them (all for 0).
    static QString rowsQuery(const QString& scope, const QString& orderBy, bool favoritesOnly, int limit);
    QString sortOrder() const { return m_sortOrder; }
    void setSortOrder(const QString& order);
    bool favoritesOnly() const { return m_favoritesOnly; }
    void setFavoritesOnly(bool only);
    QString sortColumn() const { return m_sortColumn; }
    void setSortColumn(const QString& column);
    const std::vector<SongRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void activate(int row) override;
    QString trackIdForRow(int row) const override;
    void headerClicked(int column) override;
    int fixedColumnWidth(int column) const override;

signals:
    void sortColumnChanged();
    void sortOrderChanged();
    void favoritesOnlyChanged();
    /// A row was activated: every row's track id in table order, and the activated row.
    void activated(const QStringList& trackIds, int row);
    /// A sortable header was clicked.
    void sortRequested(const QString& column);

protected:
    QSet<QString> readTables() const override;
    void requery() override;

private:
    QString orderBy() const;

    QString m_sortColumn = QStringLiteral("title");
    QString m_sortOrder;
    bool m_favoritesOnly = false;
    bool m_windowFirst = true;   // the next read starts with the first window
    std::vector<SongRow> m_rows;
    mutable QHash<qint64, QString> m_days;   // the texts of the days shown, by Julian day
};

} // namespace sorvel::tracks
