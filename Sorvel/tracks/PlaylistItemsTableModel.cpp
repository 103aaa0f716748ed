#include "Sorvel/tracks/PlaylistItemsTableModel.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/model/StoreSql.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/tracks/SongsTableModel.h"
#include "SorvelLog/Log.h"

#include <SQLiteCpp/Statement.h>

#include <QCoreApplication>

namespace sorvel::tracks {

namespace {

const auto& log()
{
    static const auto logger = sorvel::log::logger("PlaylistItemsTable");
    return logger;
}

const QSet<QString> kReadTables{QStringLiteral("playlist_items"), QStringLiteral("playlists"), QStringLiteral("tracks"),
                                QStringLiteral("albums")};

std::vector<PlaylistItemRow> readRows(model::Store& store, const QString& playlistId)
{
    SQLite::Statement s{store.database(),
                        "SELECT item.pk, track.id, track.name, track.track_artist, album.name, track.duration_in_seconds, "
                        "track.is_favorite FROM playlist_items AS item "
                        "JOIN playlists AS playlist ON playlist.pk = item.playlist_id "
                        "LEFT JOIN tracks AS track ON track.pk = item.track_id "
                        "LEFT JOIN albums AS album ON album.pk = track.album_id "
                        "WHERE playlist.id = ? ORDER BY item.position, item.pk"};
    s.bind(1, playlistId.toStdString());
    std::vector<PlaylistItemRow> rows;
    while (s.executeStep()) {
        PlaylistItemRow row;
        row.id = QString::number(s.getColumn(0).getInt64());
        row.trackId = model::sql::text(s.getColumn(1)).value_or(QString{});
        if (row.hasTrack()) {
            row.title = model::sql::text(s.getColumn(2)).value_or(QCoreApplication::translate("Placeholders", "Untitled"));
            row.artists = model::sql::text(s.getColumn(3)).value_or(QString{});
            row.album = model::sql::text(s.getColumn(4)).value_or(QCoreApplication::translate("Placeholders", "Untitled album"));
            row.duration = SongsTableModel::formatDuration(model::sql::integer(s.getColumn(5)));
            row.favorite = model::sql::integer(s.getColumn(6)) != 0;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

QString PlaylistItemsTableModel::columnId(int column)
{
    switch (column) {
    case Title: return QStringLiteral("title");
    case Artists: return QStringLiteral("artists");
    case Album: return QStringLiteral("album");
    case Duration: return QStringLiteral("duration");
    case Favorite: return QStringLiteral("favorite");
    default: return {};
    }
}

PlaylistItemsTableModel::PlaylistItemsTableModel(QObject* parent) : TrackTableModel(QStringLiteral("PlaylistItemsTable"), parent)
{
}

QSet<QString> PlaylistItemsTableModel::readTables() const
{
    return kReadTables;
}

void PlaylistItemsTableModel::setPlaylistId(const QString& id)
{
    if (id == m_playlistId)
        return;
    m_playlistId = id;
    emit playlistIdChanged();
    requery();
}

void PlaylistItemsTableModel::requery()
{
    read(
        [id = m_playlistId](model::Store& store) {
            try {
                return readRows(store, id);
            } catch (const std::exception& e) {
                log()->error("Failed to load data, error={}", e.what());
                return std::vector<PlaylistItemRow>{};
            }
        },
        [this](std::vector<PlaylistItemRow> rows) {
            applyRowsById(m_rows, std::move(rows), *this);
            rowsApplied();
        });
}

int PlaylistItemsTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int PlaylistItemsTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PlaylistItemsTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const PlaylistItemRow& row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == MarkerRole)
        return marker(index);
    if (role == SecondaryRole)
        return index.column() == Favorite;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Title: return row.title;
    case Artists: return row.artists;
    case Album: return row.album;
    case Duration: return row.duration;
    case Favorite: return row.favorite ? QStringLiteral("♥") : QString{};
    default: return QString{};
    }
}

QVariant PlaylistItemsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Title: return tr("Title");
    case Artists: return tr("Artists");
    case Album: return tr("Album");
    case Duration: return tr("Duration");
    default: return QString{};
    }
}

void PlaylistItemsTableModel::activate(int row)
{
    log()->info("didActivate row={}", row);
    if (row < 0 || row >= rowCount() || !m_rows[static_cast<std::size_t>(row)].hasTrack())
        return;   // an entry whose track is gone does not play
    QStringList ids;
    int at = -1;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (!m_rows[i].hasTrack())
            continue;
        if (static_cast<int>(i) == row)
            at = static_cast<int>(ids.size());
        ids << m_rows[i].trackId;
    }
    emit activated(ids, at);
    if (!appState() || !m_playsOnActivate)
        return;
    try {
        // The playlist plays its entries with tracks, as listed here: the index is the row's place among them.
        if (const auto playlist = appState()->persistence().store().playlist(m_playlistId))
            appState()->play(*playlist, at);
    } catch (const std::exception& e) {
        log()->error("Failed to load data, error={}", e.what());
    }
}

QString PlaylistItemsTableModel::trackIdForRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return m_rows[static_cast<std::size_t>(row)].trackId;
}

QString PlaylistItemsTableModel::rowKey(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return m_rows[static_cast<std::size_t>(row)].id;
}

void PlaylistItemsTableModel::headerClicked(int column)
{
    const QString id = columnId(column);
    log()->info("update sort order, column={}", id.toStdString());
    if (column == Title || column == Artists || column == Album)
        emit sortRequested(id);
}

int PlaylistItemsTableModel::fixedColumnWidth(int column) const
{
    switch (column) {
    case Marker:
    case Favorite: return 28;
    case Duration: return 80;
    default: return 0;
    }
}

} // namespace sorvel::tracks
