/*
 * Reads one playlist's rows and answers the table base's questions about them by row number. A new
 * playlist id leads to requery(), which reads in one function and changes m_rows in another.
 * cellText() and isFavorite() index m_rows unchecked, so they must be given a row that exists,
 * while activate(), trackIdForRow() and rowKey() check theirs.
 */
#include "Sorvel/tracks/PlaylistItemsTableModel.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/tracks/SongsTableModel.h"
#include "SorvelLog/Log.h"

namespace sorvel::tracks {

namespace {

const auto& log()
{
    static const auto logger = sorvel::log::logger("PlaylistItemsTable");
    return logger;
}

// Handed to the base through readTables(); keep it in step with the tables the row query reads.
const QSet<QString> kReadTables{QStringLiteral("playlist_items"), QStringLiteral("playlists"), QStringLiteral("tracks"),
                                QStringLiteral("albums")};

} // namespace

PlaylistItemsTableModel::PlaylistItemsTableModel(QObject* parent)
    : TrackTableModel(QStringLiteral("PlaylistItemsTable"), trackColumns(), parent)
{
}

QSet<QString> PlaylistItemsTableModel::readTables() const { return kReadTables; }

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
    // The first function gets the id by value and does not touch the model, so a later
    // setPlaylistId() cannot change it in the middle of a read.
    read(
        [id = m_playlistId](model::Store& store) {
            try {
                return model::PlaylistItemsQuery::rows(store, id);
            } catch (const std::exception& e) {
                // A failed read counts as an empty playlist: the rows shown are then removed by
                // the step below.
                log()->error("Failed to load data, error={}", e.what());
                return std::vector<PlaylistItemRow>{};
            }
        },
        [this](std::vector<PlaylistItemRow> rows) {
            model::applyRowsById(m_rows, std::move(rows), m_diff);
            rowsApplied();
        });
}

bool PlaylistItemsTableModel::isFavorite(int row) const { return m_rows[static_cast<std::size_t>(row)].favorite; }

QString PlaylistItemsTableModel::cellText(int rowNumber, int column) const
{
    const PlaylistItemRow& row = m_rows[static_cast<std::size_t>(rowNumber)];
    switch (column) {
    case Title: return row.title;
    case Artists: return row.artists;
    case Album: return row.album;
    case Duration: return row.duration;
    default: return QString{};
    }
}

void PlaylistItemsTableModel::activate(int row)
{
    log()->info("didActivate row={}", row);
    if (row < 0 || row >= rowCount() || !m_rows[static_cast<std::size_t>(row)].hasTrack())
        return; // an entry whose track is gone does not play
    // The index handed on counts only rows with a track. With rows A, gone, B and row 2 activated,
    // ids becomes A, B and at becomes 1.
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
    // The playlist is looked up again by id; if it is no longer stored, nothing plays, though
    // activated() has already been emitted.
    try {
        // The playlist plays its entries with tracks, as listed here: the index is the row's place among them.
        if (const auto playlist = appState()->persistence().store().reads().playlist(m_playlistId))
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

} // namespace sorvel::tracks
