#pragma once
// The songs table: every track of the enabled libraries in seven columns (marker, title, artists,
// album, duration, date added, favourite). Rows are compact values read by one joined query on a
// reader thread; a change of the store is coalesced, re-read there and applied as a diff by id, so
// the scroll position and the selection survive. The marker follows the playing track.

#include "Sorvel/model/Entities.h"
#include "Sorvel/tracks/TrackTableModel.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace sorvel::tracks {

/// One row as the table shows it, formatted once when read.
struct SongRow {
    QString id;
    QString title;
    QString artists;
    QString album;
    QString duration;
    QString dateAdded;
    bool favorite = false;

    bool operator==(const SongRow&) const = default;
};

class SongsTableModel : public TrackTableModel {
    Q_OBJECT
    QML_ELEMENT
    /// "title", "artists", "album" or "dateAdded".
    Q_PROPERTY(QString sortColumn READ sortColumn WRITE setSortColumn NOTIFY sortColumnChanged)
public:
    enum Column { Marker, Title, Artists, Album, Duration, DateAdded, Favorite, ColumnCount };
    Q_ENUM(Column)

    /// The column ids header clicks report and the log names.
    static QString columnId(int column);
    /// 65 s read "01:05", an hour and five minutes "65:00".
    static QString formatDuration(qint64 seconds);

    explicit SongsTableModel(QObject* parent = nullptr);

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
    /// A row was activated: every row's track id in table order, and the activated row.
    void activated(const QStringList& trackIds, int row);
    /// A sortable header was clicked.
    void sortRequested(const QString& column);

protected:
    QSet<QString> readTables() const override;
    void requery() override;

private:
    QString m_sortColumn = QStringLiteral("title");
    std::vector<SongRow> m_rows;
};

} // namespace sorvel::tracks
