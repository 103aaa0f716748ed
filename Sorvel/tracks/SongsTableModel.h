#pragma once
// The songs table: every track of the enabled libraries in seven columns (marker, title, artists,
// album, duration, date added, favourite). Rows are compact values read by one joined query on a
// reader thread; a change of the store is coalesced, re-read there and applied as a diff by id, so
// the scroll position and the selection survive. The marker follows the playing track.

#include "Sorvel/model/Entities.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/tracks/NowPlaying.h"
#include "Sorvel/tracks/StoreReader.h"
#include "Sorvel/tracks/TrackTableModel.h"

#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace sorvel::model { class PersistenceManager; struct StoreChange; }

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
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
public:
    enum Column { Marker, Title, Artists, Album, Duration, DateAdded, Favorite, ColumnCount };
    Q_ENUM(Column)

    /// The column ids header clicks report and the log names.
    static QString columnId(int column);
    /// 65 s read "01:05", an hour and five minutes "65:00".
    static QString formatDuration(qint64 seconds);

    explicit SongsTableModel(QObject* parent = nullptr);
    ~SongsTableModel() override;

    /// Reads from `persistence` from now on (tests; QML sets appState instead).
    void setPersistence(model::PersistenceManager* persistence);
    session::AppState* appState() const { return m_appState; }
    void setAppState(session::AppState* appState);
    QObject* appStateObject() const override;
    void setAppStateObject(QObject* appState) override;

    QString sortColumn() const { return m_sortColumn; }
    void setSortColumn(const QString& column);
    /// Store changes are gathered this long before the rows are read again.
    void setCoalesceInterval(int ms) { m_coalesce.setInterval(ms); }

    /// The playing track and whether it plays; the marker follows it.
    void setNowPlaying(const QString& trackId, bool playing);
    /// The row holding the playing track, or none.
    std::optional<int> currentRow() const { return m_currentRow; }

    bool isLoaded() const { return m_loaded; }
    /// Number of reads started (an equal sort order starts none).
    int queriesStarted() const { return m_reader ? m_reader->started() : 0; }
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
    void loadedChanged();
    /// A read finished (its rows wait while updates are held).
    void readFinished();
    /// The rows changed after a read (reset or diff applied).
    void rowsRefreshed();
    /// A row was activated: every row's track id in table order, and the activated row.
    void activated(const QStringList& trackIds, int row);
    /// A sortable header was clicked.
    void sortRequested(const QString& column);

protected:
    void updatesReleased() override;

private:
    void requery();
    void onLoaded(std::vector<SongRow> rows);
    void apply(std::vector<SongRow> rows);
    void onTablesChanged(const model::StoreChange& change);
    void updateCurrentRow();

    model::PersistenceManager* m_persistence = nullptr;
    QPointer<session::AppState> m_appState;
    std::unique_ptr<StoreReader> m_reader;
    QMetaObject::Connection m_changes;
    NowPlaying m_nowPlaying;
    QTimer m_coalesce;
    QString m_sortColumn = QStringLiteral("title");
    bool m_loaded = false;
    std::vector<SongRow> m_rows;
    std::optional<std::vector<SongRow>> m_waiting;   // read while updates were held
    QString m_playingId;
    bool m_playing = false;
    std::optional<int> m_currentRow;
};

} // namespace sorvel::tracks
