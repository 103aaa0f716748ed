#include "Sorvel/tracks/SongsTableModel.h"
#include "Sorvel/tracks/TrackRowRules.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/session/AppState.h"
#include "SorvelLog/Log.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QMetaMethod>

#include <utility>

namespace sorvel::tracks {

namespace {

const auto& log()
{
    static const auto logger = sorvel::log::logger("SongsTable");
    return logger;
}

const QSet<QString> kReadTables{QStringLiteral("tracks"), QStringLiteral("albums"), QStringLiteral("libraries")};

} // namespace

model::SongsQuery::Order SongsTableModel::order() const
{
    return {model::fromRaw<model::SortOrder>(m_sortOrder), m_sortColumn, m_favoritesOnly};
}

std::optional<model::SortOrder> SongsTableModel::orderForColumn(const QString& column)
{
    if (column == QLatin1String("title"))
        return model::SortOrder::SortName;
    if (column == QLatin1String("artists"))
        return model::SortOrder::AlbumArtist;
    if (column == QLatin1String("album"))
        return model::SortOrder::AlbumName;
    if (column == QLatin1String("dateAdded"))
        return model::SortOrder::DateAdded;
    return std::nullopt;
}

void SongsTableModel::setSortOrder(const QString& order)
{
    if (order == m_sortOrder)
        return;
    m_sortOrder = order;
    m_windowFirst = true;
    emit sortOrderChanged();
    requery();
}

void SongsTableModel::setFavoritesOnly(bool only)
{
    if (only == m_favoritesOnly)
        return;
    m_favoritesOnly = only;
    m_windowFirst = true;
    emit favoritesOnlyChanged();
    requery();
}

QString SongsTableModel::formatDuration(qint64 seconds)
{
    // The same "0:20" as the track lists and the now-playing bar.
    return shortDuration(seconds);
}

SongsTableModel::SongsTableModel(QObject* parent)
    : TrackTableModel(
        QStringLiteral("SongsTable"),
        trackColumns({{.id = QStringLiteral("dateAdded"), .title = tr("Date added"), .fixedWidth = 120, .sortable = true}}), parent)
{
}

QSet<QString> SongsTableModel::readTables() const { return kReadTables; }

void SongsTableModel::setSortColumn(const QString& column)
{
    if (column == m_sortColumn)
        return;
    m_sortColumn = column;
    m_windowFirst = true;
    emit sortColumnChanged();
    requery();
}

void SongsTableModel::requery()
{
    // After a new order or filter the first window is read alone and shown, then the whole list.
    const bool windowFirst = std::exchange(m_windowFirst, false);
    read(
        [order = order(), limit = windowFirst ? kFirstWindow : 0](model::Store& store) {
            try {
                return model::SongsQuery::rows(store, order, limit);
            } catch (const std::exception& e) {
                log()->error("Failed to load data, error={}", e.what());
                return std::vector<SongRow>{};
            }
        },
        [this, windowFirst](std::vector<SongRow> rows) {
            const bool more = windowFirst && rows.size() == std::size_t(kFirstWindow);
            if (windowFirst) {
                // Another order or filter is another list, as a reload shows it: matching 200 rows
                // against the 100,000 shown before would cost more than the new order's first frame.
                m_diff.diffBeginReset();
                m_rows = std::move(rows);
                m_diff.diffEndReset();
            } else {
                model::applyRowsById(m_rows, std::move(rows), m_diff);
            }
            rowsApplied();
            if (more)
                requery();
        });
}

bool SongsTableModel::isFavorite(int row) const { return m_rows[static_cast<std::size_t>(row)].favorite; }

QString SongsTableModel::cellText(int rowNumber, int column) const
{
    const SongRow& row = m_rows[static_cast<std::size_t>(rowNumber)];
    switch (column) {
    case Title: return row.title();
    case Artists: return row.artists();
    case Album: return row.album();
    case Duration: return formatDuration(row.seconds);
    case DateAdded: {
        if (!row.dayAdded)
            return QString{};
        // Formatting a date is costly and the songs of an album share theirs: one text per day.
        auto found = m_days.constFind(*row.dayAdded);
        if (found == m_days.cend())
            found = m_days.insert(*row.dayAdded, QLocale{}.toString(QDate::fromJulianDay(*row.dayAdded), QLocale::ShortFormat));
        return *found;
    }
    default: return QString{};
    }
}

void SongsTableModel::activate(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    const QString wanted = m_rows[static_cast<std::size_t>(row)].id;
    if (isSignalConnected(QMetaMethod::fromSignal(&SongsTableModel::activated))) {
        QStringList ids;
        ids.reserve(rowCount());
        for (const auto& r : m_rows)
            ids << r.id;
        emit activated(ids, row);
    }
    if (!appState())
        return;
    // The tracks in table order, as the rows were read: the same scope and order. The activated track
    // starts at once; the coordinator reads the list to queue around it off this thread.
    const model::FetchRequest request = model::SongsQuery::tracksRequest(appState()->persistence().store(), order());
    appState()->play(wanted, request, row);
}

QString SongsTableModel::trackIdForRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return m_rows[static_cast<std::size_t>(row)].id;
}

} // namespace sorvel::tracks
