#pragma once
// What every table of tracks shares with its view: a row is activated (double click, Return), a row
// names the track its menu works on, and a header click asks the host for another order. The view
// knows nothing of what a row means; subclasses do.
// And what they share inside: the app state they read and play through, a reader thread for their
// rows, store changes gathered before a re-read, reads that wait while a menu is open, and the
// now-playing marker on the first row of the playing track, recomputed on every read and move of the
// playing track. Main thread.

#include "Sorvel/playback/Playback.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/model/RowDiff.h"
#include "Sorvel/tracks/StoreReader.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorvel::model {
class PersistenceManager;
struct StoreChange;
} // namespace sorvel::model

namespace sorvel::tracks {

/// A column of a track table, as its subclass lists them from column 0 (the now-playing marker).
struct TrackTableColumn {
    enum Cells { Marker, Text, FavoriteMark };
    QString id;            // what a header click reports and the log names; empty for the marker
    QString title;         // the header; empty for the marker and the favourite mark
    int fixedWidth = 0;    // the width the person may resize from; 0: shares what the fixed ones leave
    bool sortable = false; // a header click asks for this order
    Cells cells = Text;
    int weight = 1;       // a shared column's part of what the fixed ones leave
    bool numeric = false; // figures (durations): set flush right, header too
};

class TrackTableModel : public QAbstractTableModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a base of the song tables")
    /// Rows that would otherwise change under an open menu wait until it closes.
    Q_PROPERTY(bool holdUpdates READ holdUpdates WRITE setHoldUpdates NOTIFY holdUpdatesChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
    /// The selected row, -1 for none. The selection is the row's key (its track or entry), so a read
    /// that inserts or removes rows above it moves the row number with the track.
    Q_PROPERTY(int selectedRow READ selectedRow WRITE setSelectedRow NOTIFY selectedRowChanged)
    /// The row of the playing (or paused) track, -1 for none: its title is drawn in the accent.
    Q_PROPERTY(int playingRow READ playingRow NOTIFY playingRowChanged)
public:
    enum Role { MarkerRole = Qt::UserRole + 1, SecondaryRole };
    Q_ENUM(Role)

    /// The columns of every track table: the marker, Title, Artists, Album (the three sortable),
    /// Duration, then `more`, then the favourite mark.
    static std::vector<TrackTableColumn> trackColumns(std::vector<TrackTableColumn> more = {});

    TrackTableModel(const QString& name, std::vector<TrackTableColumn> columns, QObject* parent = nullptr);
    ~TrackTableModel() override;

    /// The row was activated. Out-of-range rows do nothing.
    Q_INVOKABLE virtual void activate(int row) = 0;
    /// The server id of the track in `row`; empty when the row has none (it then gets no menu).
    Q_INVOKABLE virtual QString trackIdForRow(int row) const = 0;
    /// A header was clicked; only sortable columns ask for a new order (sortRequested).
    Q_INVOKABLE void headerClicked(int column);
    /// Fixed widths of the columns the person may resize; 0 for the columns that share the rest.
    Q_INVOKABLE int fixedColumnWidth(int column) const;
    /// A shared column's part of the width the fixed ones leave (Title and Artists take more than
    /// Album); 0 for the fixed columns.
    Q_INVOKABLE int columnWeight(int column) const;
    /// The column holds figures, set flush right with its header.
    Q_INVOKABLE bool columnIsNumeric(int column) const;
    /// The column's id ("title"); empty for the marker and out of range.
    Q_INVOKABLE QString columnId(int column) const;
    /// Type-ahead: the first row at or after `from` (wrapping round) whose title starts with
    /// `prefix`, ignoring case; -1 for none.
    Q_INVOKABLE int rowWithTitlePrefix(const QString& prefix, int from) const;

    /// Reads from `persistence` from now on (tests; QML sets appState instead).
    void setPersistence(model::PersistenceManager* persistence);
    session::AppState* appState() const { return m_appState; }
    void setAppState(session::AppState* appState);
    /// The playing track and whether it plays (tests; the app state's playback tells it otherwise).
    void setNowPlaying(const QString& trackId, bool playing);
    /// Store changes are gathered this long before the rows are read again.
    void setCoalesceInterval(int ms) { m_coalesce.setInterval(ms); }
    /// Number of reads started.
    int queriesStarted() const { return m_reader ? m_reader->started() : 0; }

    bool isLoaded() const { return m_loaded; }
    /// The first row holding the playing track, or none.
    std::optional<int> currentRow() const { return m_currentRow; }
    int playingRow() const { return m_currentRow.value_or(-1); }

    int selectedRow() const { return m_selectedRow; }
    void setSelectedRow(int row);
    /// The key of the selected row; empty for none.
    QString selectedKey() const { return m_selectedKey; }

    bool holdUpdates() const { return m_holdUpdates; }
    void setHoldUpdates(bool hold);

    QHash<int, QByteArray> roleNames() const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    /// Column 0 shows the marker, the favourite column a heart and is secondary; the others show the
    /// subclass's cell texts.
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void holdUpdatesChanged();
    void appStateChanged();
    void loadedChanged();
    /// A read finished (its rows wait while updates are held).
    void readFinished();
    /// The rows changed after a read (reset or diff applied).
    void rowsRefreshed();
    void selectedRowChanged();
    void playingRowChanged();
    /// A sortable header was clicked: its column's id.
    void sortRequested(const QString& column);

protected:
    /// What the rows are: their number, whether a row's track is a favourite, and the text of a cell
    /// of a text column.
    virtual int shownRows() const = 0;
    virtual bool isFavorite(int row) const = 0;
    virtual QString cellText(int row, int column) const = 0;
    /// The column that shows a row's title.
    virtual int titleColumn() const { return 1; }
    /// The tables whose changes call for a new read.
    virtual QSet<QString> readTables() const = 0;
    /// Starts a read through read(); called on a store change, a new store and by the subclass.
    virtual void requery() = 0;
    /// Updates were released: apply what waited.
    virtual void updatesReleased() {}
    /// What identifies `row` across reads (the diff's id): the selection keeps it.
    virtual QString rowKey(int row) const { return trackIdForRow(row); }

    /// Runs `work` (rows from a store) on the reader thread, then `apply(rows)` here, or later when
    /// updates are held. Nothing without a store.
    template <class Work, class Apply>
    void read(Work work, Apply apply)
    {
        if (!m_reader)
            return;
        m_coalesce.stop();
        m_reader->read(this, std::move(work), [this, apply = std::move(apply)](auto rows) mutable {
            logFetched(rows.size());
            if (holdUpdates())
                m_waiting = [apply, rows = std::move(rows)]() mutable { apply(std::move(rows)); };
            else
                apply(std::move(rows));
            emit readFinished();
        });
    }
    /// After the rows changed: the marker, the loaded flag and rowsRefreshed.
    void rowsApplied();
    /// The marker role of a cell: "playing" or "paused" in column 0 of the current row, else "".
    QVariant marker(const QModelIndex& index) const;

    // A new read is applied through applyRowsById(m_rows, rows, m_diff).
    friend class model::RowDiffNotifier<TrackTableModel>;
    model::RowDiffNotifier<TrackTableModel> m_diff{*this};

private:
    void onTablesChanged(const model::StoreChange& change);
    void onNowPlayingChanged(const QString& oldTrackId);
    void updateCurrentRow();
    void updateSelectedRow();
    void logFetched(std::size_t count) const;

    QString m_name; // the logger's and the reader thread's
    std::vector<TrackTableColumn> m_columns;
    model::PersistenceManager* m_persistence = nullptr;
    QPointer<session::AppState> m_appState;
    std::unique_ptr<StoreReader> m_reader;
    QMetaObject::Connection m_changes;
    playback::ScopedConnections m_playing; // to the app state's playback
    playback::PlayingMark m_mark;
    QTimer m_coalesce;
    bool m_holdUpdates = false;
    bool m_loaded = false;
    std::function<void()> m_waiting; // the rows of a read made while updates were held
    std::optional<int> m_currentRow;
    QString m_selectedKey;
    int m_selectedRow = -1;
};

} // namespace sorvel::tracks
