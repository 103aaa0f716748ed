#include "Sorvel/tracks/SongsTableModel.h"
#include "Sorvel/tracks/TrackRowRules.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/model/StoreSql.h"
#include "Sorvel/session/AppState.h"
#include "SorvelLog/Log.h"

#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <QLocale>
#include <QMetaMethod>

#include <algorithm>
#include <climits>
#include <utility>

#include <SQLiteCpp/Statement.h>

namespace sorvel::tracks {

namespace {

const auto& log()
{
    static const auto logger = sorvel::log::logger("SongsTable");
    return logger;
}

const QSet<QString> kReadTables{QStringLiteral("tracks"), QStringLiteral("albums"), QStringLiteral("libraries")};

/// Titles as the locale orders them, read off the index of their sort keys.
const char* const kTitleOrder = "sorvel_sort_key(track.name), track.pk";

/// The ORDER BY of a sort column (a host without stored orders); the row id last, so equal keys keep
/// one order between reads.
QString columnOrderBy(const QString& column)
{
    if (column == QLatin1String("artists"))
        return QStringLiteral("album.album_artist, track.album_sort_name, track.disc_number, track.index_number, track.pk");
    if (column == QLatin1String("album"))
        return QStringLiteral("track.album_sort_name, track.disc_number, track.index_number, track.pk");
    if (column == QLatin1String("dateAdded"))
        return QStringLiteral("track.date_added DESC, track.pk");
    return QString::fromLatin1(kTitleOrder);
}

/// The rows of the songs table, read on the reader thread: one joined query.
std::vector<SongRow> readRows(model::Store& store, const QString& orderBy, bool favoritesOnly, int limit)
{
    const model::Predicate scope = model::SorvelQuery::scope(QStringLiteral("track"), model::SorvelQuery{store}.libraryIds());
    std::vector<SongRow> rows;
    SQLite::Statement s{store.database(), SongsTableModel::rowsQuery(scope.sql, orderBy, favoritesOnly, limit).toStdString()};
    int index = 1;
    for (const QVariant& argument : scope.arguments)
        model::sql::bindVariant(s, index++, argument);
    while (s.executeStep()) {
        SongRow row;
        row.id = model::sql::text(s.getColumn(0)).value_or(QString{});
        const QString title = model::sql::text(s.getColumn(1)).value_or(QCoreApplication::translate("Placeholders", "Untitled"));
        const QString artists = model::sql::text(s.getColumn(2)).value_or(QString{});
        const QString album = model::sql::text(s.getColumn(3)).value_or(QCoreApplication::translate("Placeholders", "Untitled album"));
        row.texts.reserve(title.size() + artists.size() + album.size());
        row.texts.append(title).append(artists).append(album);
        row.artistsAt = static_cast<qint32>(title.size());
        row.albumAt = static_cast<qint32>(title.size() + artists.size());
        row.seconds = static_cast<qint32>(std::clamp<qint64>(model::sql::integer(s.getColumn(4)), 0, INT32_MAX));
        if (const auto added = model::sql::date(s.getColumn(5)))
            row.dayAdded = added->toLocalTime().date().toJulianDay();
        row.favorite = model::sql::integer(s.getColumn(6)) != 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

QString SongsTableModel::orderByFor(model::SortOrder order, bool favorites)
{
    // An album's tracks go by track number alone, so the discs of an album interleave.
    switch (order) {
    case model::SortOrder::AlbumName:
        return QStringLiteral("track.album_sort_name, track.index_number, track.pk");
    case model::SortOrder::AlbumArtist:
        return QStringLiteral("track.album_artist_sort_name, track.album_release_year, track.album_premiere_date, "
                              "track.index_number, track.pk");
    case model::SortOrder::ReleaseYear:
        return QStringLiteral("track.album_release_year DESC, track.album_premiere_date DESC, track.album_sort_name, "
                              "track.index_number, track.pk");
    case model::SortOrder::DateAdded:
        return QStringLiteral("track.album_date_added DESC, track.album_sort_name DESC, track.index_number, track.pk");
    case model::SortOrder::PlayCount:
        return QStringLiteral("track.play_count DESC, track.album_sort_name DESC, track.index_number, track.pk");
    case model::SortOrder::SortName:
        // Songs compares titles as the locale does (by their sort keys, which its index holds);
        // Favorites the stored sort names, plainly.
        return favorites ? QStringLiteral("track.sort_name, track.pk")
                         : QString::fromLatin1(kTitleOrder);
    }
    return QStringLiteral("track.pk");
}

QString SongsTableModel::rowsQuery(const QString& scope, const QString& orderBy, bool favoritesOnly, int limit)
{
    return QStringLiteral("SELECT track.id, track.name, track.track_artist, album.name, track.duration_in_seconds, "
                          "track.date_added, track.is_favorite FROM tracks AS track "
                          "LEFT JOIN albums AS album ON album.pk = track.album_id WHERE ")
           + scope + (favoritesOnly ? QStringLiteral(" AND track.is_favorite = 1") : QString{})
           + QStringLiteral(" ORDER BY ") + orderBy + (limit > 0 ? QStringLiteral(" LIMIT %1").arg(limit) : QString{});
}

QString SongsTableModel::orderBy() const
{
    if (const auto order = model::fromRaw<model::SortOrder>(m_sortOrder))
        return orderByFor(*order, m_favoritesOnly);
    return columnOrderBy(m_sortColumn);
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

QString SongsTableModel::columnId(int column)
{
    switch (column) {
    case Title: return QStringLiteral("title");
    case Artists: return QStringLiteral("artists");
    case Album: return QStringLiteral("album");
    case Duration: return QStringLiteral("duration");
    case DateAdded: return QStringLiteral("dateAdded");
    case Favorite: return QStringLiteral("favorite");
    default: return {};
    }
}

QString SongsTableModel::formatDuration(qint64 seconds)
{
    // The same "0:20" as the track lists and the now-playing bar.
    return shortDuration(seconds);
}

SongsTableModel::SongsTableModel(QObject* parent) : TrackTableModel(QStringLiteral("SongsTable"), parent) {}

QSet<QString> SongsTableModel::readTables() const
{
    return kReadTables;
}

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
        [orderBy = orderBy(), favorites = m_favoritesOnly, limit = windowFirst ? kFirstWindow : 0](model::Store& store) {
            try {
                return readRows(store, orderBy, favorites, limit);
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
                diffBeginReset();
                m_rows = std::move(rows);
                diffEndReset();
            } else {
                applyRowsById(m_rows, std::move(rows), *this);
            }
            rowsApplied();
            if (more)
                requery();
        });
}

int SongsTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SongsTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SongsTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const SongRow& row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == MarkerRole)
        return marker(index);
    if (role == SecondaryRole)
        return index.column() == Favorite;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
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
    case Favorite: return row.favorite ? QStringLiteral("♥") : QString{};
    default: return QString{};
    }
}

QVariant SongsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Title: return tr("Title");
    case Artists: return tr("Artists");
    case Album: return tr("Album");
    case Duration: return tr("Duration");
    case DateAdded: return tr("Date added");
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
    const model::Predicate favorites{QStringLiteral("track.is_favorite = 1"), {}};
    const model::FetchRequest request = model::SorvelQuery{appState()->persistence().store()}.libraryScopedFetchRequest(
        model::Entity::Track, m_favoritesOnly ? favorites : model::Predicate{}, orderBy());
    appState()->play(wanted, request, row);
}

QString SongsTableModel::trackIdForRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return m_rows[static_cast<std::size_t>(row)].id;
}

void SongsTableModel::headerClicked(int column)
{
    const QString id = columnId(column);
    log()->info("update sort order, column={}", id.toStdString());
    if (column == Title || column == Artists || column == Album || column == DateAdded)
        emit sortRequested(id);
}

int SongsTableModel::fixedColumnWidth(int column) const
{
    switch (column) {
    case Marker:
    case Favorite: return 28;
    case Duration: return 80;
    case DateAdded: return 120;
    default: return 0;
    }
}

} // namespace sorvel::tracks
