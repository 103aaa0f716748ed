/*
 * Keeps a table's now-playing marker and selection in step with rows that subclasses read from a
 * store. Setting the app state hooks up its playback and then its store; setting a store, or a
 * change to one of the tables the subclass names, leads to requery(), which the subclass answers
 * through read(). Once it has swapped its rows it must call rowsApplied(), because the current and
 * selected rows are plain numbers that are looked up again only there. Playback news takes a
 * shorter path and touches the marker alone, without a read.
 */
#include "Sorvel/tracks/TrackTableModel.h"
#include "Sorvel/tracks/TrackRowRules.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/session/AppState.h"
#include "SorvelLog/Log.h"

#include <iterator>

namespace sorvel::tracks {

std::vector<TrackTableColumn> TrackTableModel::trackColumns(std::vector<TrackTableColumn> more)
{
    // Titles and credits are long and elide first: they take more of the width than album names.
    std::vector<TrackTableColumn> columns{
        {.fixedWidth = 28, .cells = TrackTableColumn::Marker},
        {.id = QStringLiteral("title"), .title = tr("Title"), .sortable = true, .weight = 3},
        {.id = QStringLiteral("artists"), .title = tr("Artists"), .sortable = true, .weight = 3},
        {.id = QStringLiteral("album"), .title = tr("Album"), .sortable = true, .weight = 2},
        {.id = QStringLiteral("duration"), .title = tr("Duration"), .fixedWidth = 80, .numeric = true},
    };
    // The extra columns go behind Duration, so Title stays at index 1, which titleColumn() returns
    // by default. With two extras they take 5 and 6, and the favourite mark moves from 5 to 7.
    columns.insert(columns.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    columns.push_back({.id = QStringLiteral("favorite"), .fixedWidth = 28, .cells = TrackTableColumn::FavoriteMark});
    return columns;
}

TrackTableModel::TrackTableModel(const QString& name, std::vector<TrackTableColumn> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , m_name(name)
    , m_columns(std::move(columns))
{
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(250);
    connect(&m_coalesce, &QTimer::timeout, this, [this] { requery(); });
}

TrackTableModel::~TrackTableModel() = default;

void TrackTableModel::setPersistence(model::PersistenceManager* persistence)
{
    if (persistence == m_persistence)
        return;
    // The reader was built on the old store, so it goes before the pointer changes. Without the
    // disconnect, changes in the old store would go on starting reads of the new one.
    m_reader.reset();
    disconnect(m_changes);
    m_persistence = persistence;
    if (m_persistence) {
        m_reader = std::make_unique<StoreReader>(*m_persistence, m_name + QStringLiteral(" reader"));
        m_changes = connect(m_persistence, &model::PersistenceManager::tablesChanged, this, &TrackTableModel::onTablesChanged);
    }
    // Also runs when the store was taken away. read() then does nothing for want of a reader, so
    // the old rows stay unless the subclass's requery() drops them.
    requery();
}

void TrackTableModel::setAppState(session::AppState* appState)
{
    if (appState == m_appState)
        return;
    m_appState = appState;
    if (m_appState)
        m_appState->preparePlayback();
    // The old playback is cut off before the new one is followed, so that two players never both
    // move the marker. The store comes last, as setting it starts a read.
    m_playing.reset();
    if (m_appState)
        m_playing = m_appState->playback().followPlaying(this, [this](const QString& id, bool on) { setNowPlaying(id, on); });
    else
        setNowPlaying({}, false);
    setPersistence(m_appState ? &m_appState->persistence() : nullptr);
    emit appStateChanged();
}

void TrackTableModel::setHoldUpdates(bool hold)
{
    if (hold == m_holdUpdates)
        return;
    m_holdUpdates = hold;
    emit holdUpdatesChanged();
    if (hold)
        return;
    // Only the newest held read is kept, since read() overwrites m_waiting. It is moved out and
    // cleared before the call because a moved-from function has no defined content.
    if (m_waiting) {
        auto waiting = std::move(m_waiting);
        m_waiting = nullptr;
        waiting();
    }
    updatesReleased();
}

QHash<int, QByteArray> TrackTableModel::roleNames() const
{
    auto roles = QAbstractTableModel::roleNames();
    roles.insert(MarkerRole, "marker");
    roles.insert(SecondaryRole, "secondary");
    return roles;
}

int TrackTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows(); }

int TrackTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(m_columns.size()); }

QString TrackTableModel::columnId(int column) const
{
    return column >= 0 && column < columnCount() ? m_columns[static_cast<std::size_t>(column)].id : QString{};
}

QVariant TrackTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section >= 0 && section < columnCount() ? m_columns[static_cast<std::size_t>(section)].title : QString{};
}

void TrackTableModel::headerClicked(int column)
{
    const QString id = columnId(column);
    log::logger(m_name.toStdString())->info("update sort order, column={}", id.toStdString());
    if (column >= 0 && column < columnCount() && m_columns[static_cast<std::size_t>(column)].sortable)
        emit sortRequested(id);
}

int TrackTableModel::fixedColumnWidth(int column) const
{
    return column >= 0 && column < columnCount() ? m_columns[static_cast<std::size_t>(column)].fixedWidth : 0;
}

int TrackTableModel::columnWeight(int column) const
{
    if (column < 0 || column >= columnCount())
        return 0;
    const TrackTableColumn& c = m_columns[static_cast<std::size_t>(column)];
    // The default weight of 1 is masked for fixed columns. Title, Artists and Album weigh 3, 3 and
    // 2, so 800 px left over would split into 300, 300 and 200.
    return c.fixedWidth > 0 ? 0 : c.weight;
}

bool TrackTableModel::columnIsNumeric(int column) const
{
    return column >= 0 && column < columnCount() && m_columns[static_cast<std::size_t>(column)].numeric;
}

QVariant TrackTableModel::data(const QModelIndex& index, int role) const
{
    // Turns away foreign and out-of-range indexes, which the unchecked column lookup below relies
    // on.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == MarkerRole)
        return marker(index);
    const TrackTableColumn::Cells cells = m_columns[static_cast<std::size_t>(index.column())].cells;
    if (role == SecondaryRole)
        return cells == TrackTableColumn::FavoriteMark;
    if (role != Qt::DisplayRole)
        return {};
    switch (cells) {
    case TrackTableColumn::FavoriteMark: return isFavorite(index.row()) ? QStringLiteral("♥") : QString{};
    case TrackTableColumn::Text: return cellText(index.row(), index.column());
    case TrackTableColumn::Marker: break;
    }
    return QString{};
}

void TrackTableModel::onTablesChanged(const model::StoreChange& change)
{
    // A running timer is not restarted, so a steady stream of changes can't put the read off:
    // changes at 0, 100 and 200 ms give one read at 250 ms.
    if (change.touches(readTables()) && !m_coalesce.isActive())
        m_coalesce.start();
}

void TrackTableModel::rowsApplied()
{
    // Both rows are settled before the signals below, so their listeners see numbers that fit the
    // new rows.
    updateCurrentRow();
    updateSelectedRow();
    if (!m_loaded) {
        m_loaded = true;
        emit loadedChanged();
    }
    emit rowsRefreshed();
}

QVariant TrackTableModel::marker(const QModelIndex& index) const
{
    if (index.column() != 0 || !m_currentRow || *m_currentRow != index.row())
        return QString{};
    return m_mark.playing ? QStringLiteral("playing") : QStringLiteral("paused");
}

void TrackTableModel::setNowPlaying(const QString& trackId, bool playing)
{
    if (const auto old = m_mark.update(trackId, playing))
        onNowPlayingChanged(*old);
}

void TrackTableModel::onNowPlayingChanged(const QString& oldTrackId)
{
    if (oldTrackId != m_mark.trackId) {
        updateCurrentRow();
    } else if (m_currentRow) { // only the status: one cell
        emit dataChanged(index(*m_currentRow, 0), index(*m_currentRow, 0), {MarkerRole});
    }
}

int TrackTableModel::rowWithTitlePrefix(const QString& prefix, int from) const
{
    return rowWithPrefix(*this, titleColumn(), Qt::DisplayRole, prefix, from);
}

void TrackTableModel::setSelectedRow(int row)
{
    const bool valid = row >= 0 && row < rowCount();
    // The key is stored before the early return: the same row number may hold another track by
    // now, and the selection must follow that one.
    m_selectedKey = valid ? rowKey(row) : QString{};
    const int selected = valid ? row : -1;
    if (selected == m_selectedRow)
        return;
    m_selectedRow = selected;
    emit selectedRowChanged();
}

void TrackTableModel::updateSelectedRow()
{
    int found = -1;
    if (!m_selectedKey.isEmpty()) {
        // The old row first: most reads leave it where it was.
        if (m_selectedRow >= 0 && m_selectedRow < rowCount() && rowKey(m_selectedRow) == m_selectedKey)
            found = m_selectedRow;
        // If two rows were inserted above selected row 4, its key turns up at 6 and the signal
        // fires. Where a key occurs twice, the old row wins if it still matches, otherwise the
        // first match.
        for (int r = 0; found < 0 && r < rowCount(); ++r)
            if (rowKey(r) == m_selectedKey)
                found = r;
        if (found < 0)
            m_selectedKey.clear(); // the track left the table
    }
    if (found == m_selectedRow)
        return;
    m_selectedRow = found;
    emit selectedRowChanged();
}

void TrackTableModel::updateCurrentRow()
{
    std::optional<int> found;
    const QString playing = m_mark.trackId;
    if (!playing.isEmpty())
        for (int r = 0; r < rowCount(); ++r)
            if (trackIdForRow(r) == playing) {
                found = r;
                break;
            }
    const std::optional<int> old = m_currentRow;
    // Stored before any signal, because a view answering dataChanged asks marker(), which compares
    // with m_currentRow. The old number may lie past the end of a shortened table, hence the check
    // against rowCount().
    m_currentRow = found;
    // Both cells are redrawn even when the index stayed: the row under it may be another track now.
    if (old && *old < rowCount())
        emit dataChanged(index(*old, 0), index(*old, 0), {MarkerRole});
    if (found && found != old)
        emit dataChanged(index(*found, 0), index(*found, 0), {MarkerRole});
    if (old != found) {
        emit playingRowChanged();
        log::logger(m_name.toStdString())
            ->info("currentTrackIndex didChange old={} new={}", old ? std::to_string(*old) : std::string{"none"},
                   found ? std::to_string(*found) : std::string{"none"});
    }
}

void TrackTableModel::logFetched(std::size_t count) const { log::logger(m_name.toStdString())->info("Fetched {} track(s)", count); }

} // namespace sorvel::tracks
