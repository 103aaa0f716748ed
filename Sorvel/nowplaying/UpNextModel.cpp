/*
 * Lists what plays after the current track, with rows keyed by track id and their details read
 * from the store on demand. Playback signals lead to setLists(), which edits m_ids and calls
 * fetchShown(); that picks the ids near the view, fetch() reads them on the reader thread, and
 * apply() puts the results in m_rows. m_reading holds ids whose read is under way. These
 * containers belong to the model's own thread, and the worker gets copies. Clicks go out as
 * signals, and the rows change when Playback reports a new queue.
 */
#include "Sorvel/nowplaying/UpNextModel.h"

#include "BlurhashImage/ArtworkSource.h"
#include "NowPlayingBar/BarFormat.h"
#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/LibraryRequests.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/model/StoreChange.h"
#include "Sorvel/playback/Playback.h"
#include "SorvelLog/Log.h"
#include "SorvelLog/Handoff.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace sorvel::nowplaying {
namespace {

const auto& upNextLog()
{
    static const auto log = log::logger("UpNextModel");
    return log;
}

const QSet<QString> kReadTables{QStringLiteral("tracks"), QStringLiteral("albums"), QStringLiteral("artists")};

} // namespace

UpNextModel::UpNextModel(model::PersistenceManager& persistence, QObject* parent)
    : QAbstractListModel(parent)
    , m_persistence(persistence)
{
    m_reader.setMaxThreadCount(1);
    connect(&m_persistence, &model::PersistenceManager::tablesChanged, this, &UpNextModel::onTablesChanged);
}

// Waits for a running read, which uses the persistence manager and posts back to this model; both
// must exist until it ends.
UpNextModel::~UpNextModel() { m_reader.waitForDone(); }

void UpNextModel::follow(playback::Playback& playback)
{
    m_playback = &playback;
    const auto update = [this] { setLists(m_playback->upNextItems(), m_playback->upcomingItems()); };
    disconnect(m_queueConnection);
    m_queueConnection = connect(m_playback, &playback::Playback::queueChanged, this, update);
    connect(m_playback, &playback::Playback::trackChanged, this, update);
    connect(this, &UpNextModel::activated, this, [this](const QString& itemId, int offset) { m_playback->skipTo(itemId, offset); });
    connect(this, &UpNextModel::clearRequested, m_playback, &playback::Playback::clearUpNext);
    connect(this, &UpNextModel::removeRequested, m_playback, &playback::Playback::removeQueued);
    connect(m_playback, &playback::Playback::trackChanged, this, &UpNextModel::followCurrent);
    update();
    followCurrent();
}

void UpNextModel::followCurrent()
{
    using Kind = playback::PlayingBackFrom::Kind;
    QString name;
    // Without a track or a source the name stays empty, and setCurrent() then shows no source
    // line. The same goes for an album, playlist or artist that is not in the store.
    if (const auto from = m_playback->playingBackFrom(); from && m_playback->track()) {
        try {
            auto& reads = m_persistence.store().reads();
            switch (from->kind) {
            case Kind::Album:
                if (const auto album = reads.album(from->id))
                    name = album->name.value_or(QString());
                break;
            case Kind::Playlist:
                if (const auto playlist = reads.playlist(from->id))
                    name = playlist->name.value_or(QString());
                break;
            case Kind::Artist:
                if (const auto artist = reads.artist(from->id))
                    name = artist->name.value_or(QString());
                break;
            case Kind::Genre: name = from->id; break;
            case Kind::Favorites: name = tr("Favorites"); break;
            case Kind::Downloads: name = tr("Downloads"); break;
            case Kind::Nothing: break;
            }
        } catch (const std::exception& e) {
            upNextLog()->error("Failed to load data, error={}", e.what()); // the line goes; the list stays
        }
    }
    setCurrent(m_playback->track(), name);
}

void UpNextModel::setCurrent(const std::optional<model::Track>& track, const QString& playingFrom)
{
    std::optional<RowData> current;
    if (track)
        current = rowDataOf(*track);
    const QString line = track && !playingFrom.isEmpty() ? tr("Playing from %1").arg(playingFrom) : QString();
    // Compares the finished row and line rather than the track, so a change in the track that does
    // not show causes no signal.
    if (current == m_current && line == m_playingFrom)
        return;
    m_current = std::move(current);
    m_playingFrom = line;
    emit currentChanged();
}

void UpNextModel::setLists(const std::vector<player::SorvelPlayerItem>& upNext, const std::vector<player::SorvelPlayerItem>& upcoming)
{
    if (upNext == m_upNext && upcoming == m_upcoming)
        return;
    // Stored before the ids are compared: items can differ in more than their ids, or move from
    // one list to the other, while the rows stay the same.
    m_upNext = upNext;
    m_upcoming = upcoming;
    std::vector<QString> ids;
    ids.reserve(upNext.size() + upcoming.size());
    for (const auto& item : upNext)
        ids.push_back(item.id);
    for (const auto& item : upcoming)
        ids.push_back(item.id);
    if (ids == m_ids)
        return;

    // One removal and one insertion of the rows between the common head and the common tail.
    const std::size_t oldSize = m_ids.size(), newSize = ids.size();
    // With A B C D becoming A X C D, head is 1 and tail is 2, so row 1 goes and a new row 1 comes.
    // The view keeps its other rows.
    std::size_t head = 0;
    while (head < oldSize && head < newSize && m_ids[head] == ids[head])
        ++head;
    std::size_t tail = 0;
    // The tail must not reach into the head. From A to A A, head is 1 and nothing of the old list
    // is left, so tail stays 0 and one row is inserted at 1; counting the same A twice would make
    // the ranges overlap.
    while (tail < oldSize - head && tail < newSize - head && m_ids[oldSize - 1 - tail] == ids[newSize - 1 - tail])
        ++tail;
    if (oldSize - tail > head) {
        beginRemoveRows({}, int(head), int(oldSize - tail - 1));
        m_ids.erase(m_ids.begin() + std::ptrdiff_t(head), m_ids.begin() + std::ptrdiff_t(oldSize - tail));
        endRemoveRows();
    }
    if (newSize - tail > head) {
        beginInsertRows({}, int(head), int(newSize - tail - 1));
        // After the removal the common tail starts at head, so the new rows go in there. m_ids has
        // to change between the begin and end calls, as views expect.
        m_ids.insert(m_ids.begin() + std::ptrdiff_t(head), ids.begin() + std::ptrdiff_t(head),
                     ids.begin() + std::ptrdiff_t(newSize - tail));
        endInsertRows();
    }
    emit countChanged();
    // Other ids may now stand in an unchanged visible range, so the read cannot wait for
    // setVisibleRows().
    fetchShown();
}

void UpNextModel::setVisibleRows(int first, int last)
{
    if (last < first)
        std::swap(first, last);
    if (first == m_firstShown && last == m_lastShown)
        return;
    // A range of -1 to -1 becomes 0 to 0, and the last row never falls below the first.
    m_firstShown = std::max(0, first);
    m_lastShown = std::max(m_firstShown, last);
    fetchShown();
}

void UpNextModel::fetchShown(bool again)
{
    if (m_ids.empty())
        return;
    const int first = std::max(0, m_firstShown - kMargin);
    const int last = std::min(count() - 1, m_lastShown + kMargin);
    QSet<QString> near;
    QStringList wanted;
    for (int row = first; row <= last; ++row) {
        const QString& id = m_ids[std::size_t(row)];
        // The same track can be queued more than once; one read serves all its rows.
        if (near.contains(id))
            continue;
        near.insert(id);
        // An id that was read but is missing from the store is in m_rows too, so scrolling does
        // not ask for it over and over. After a store change, again overrides both checks, since a
        // read under way may have begun before the change.
        if (again || (!m_rows.contains(id) && !m_reading.contains(id)))
            wanted << id;
    }
    // Reads far from the view go once there are many; scrolling back reads them again.
    if (m_rows.size() > kKeptReads) {
        for (auto it = m_rows.begin(); it != m_rows.end();)
            it = near.contains(it.key()) ? std::next(it) : m_rows.erase(it);
    }
    if (wanted.isEmpty())
        return;
    for (const QString& id : wanted)
        m_reading.insert(id);
    fetch(wanted);
}

int UpNextModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QString UpNextModel::itemId(int row) const { return row >= 0 && row < count() ? m_ids[std::size_t(row)] : QString(); }

// Empty both for a row not read yet and for one whose track is missing from the store; isRead()
// tells them apart.
std::optional<UpNextModel::RowData> UpNextModel::rowData(int row) const
{
    const auto found = m_rows.constFind(itemId(row));
    if (found == m_rows.constEnd())
        return std::nullopt;
    return *found;
}

bool UpNextModel::isRead(int row) const { return m_rows.contains(itemId(row)); }

QVariant UpNextModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == TrackIdRole)
        return itemId(index.row());
    const auto row = rowData(index.row());
    switch (role) {
    case HasTrackRole: return row.has_value();
    case Qt::DisplayRole:
    case TitleRole: return row ? row->title : QString();
    case ArtistsRole: return row ? row->artists : QString();
    case DurationTextRole: return row ? row->durationText : QString();
    case ArtworkSourceRole: return row ? row->artworkSource : QUrl();
    case BlurhashRole: return row ? row->blurhash : QString();
    default: return {};
    }
}

QHash<int, QByteArray> UpNextModel::roleNames() const
{
    return {{TrackIdRole, "trackId"},  {HasTrackRole, "hasTrack"},         {TitleRole, "title"},
            {ArtistsRole, "artists"},  {DurationTextRole, "durationText"}, {ArtworkSourceRole, "artworkSource"},
            {BlurhashRole, "blurhash"}};
}

void UpNextModel::setMenuActions(QObject* actions)
{
    if (actions == m_menuActions)
        return;
    m_menuActions = actions;
    emit menuActionsChanged();
}

// The offset is one more than the row: row 0 gives 1 and row 4 gives 5.
void UpNextModel::activate(int row)
{
    if (row < 0 || row >= count())
        return;
    // Also for a row whose track is not in the store: the player still has the item.
    emit activated(itemId(row), row + 1);
}

void UpNextModel::clear()
{
    if (canClear())
        emit clearRequested();
}

// shownId guards against a queue that moved on: if it is given and the row now holds another id,
// nothing is asked for. An empty shownId skips that check. The row itself stays until setLists()
// brings the new queue.
void UpNextModel::remove(int row, const QString& shownId)
{
    if (row < 0 || row >= count() || (!shownId.isEmpty() && shownId != itemId(row)))
        return;
    emit removeRequested(row, itemId(row));
}

// Also runs on the reader thread, so it must use nothing of the model's state.
UpNextModel::RowData UpNextModel::rowDataOf(const model::Track& track)
{
    RowData row;
    row.title = track.displayName();
    // No artist line at all takes the fallback; an empty one stays empty.
    const bool hasArtistLine = track.artistNames.has_value() || !track.artistRowNames.isEmpty();
    row.artists = hasArtistLine ? track.artistsText() : QCoreApplication::translate("Placeholders", "Unknown artist");
    row.durationText = nowplayingbar::formatMinutesSeconds(track.durationInSeconds);
    row.artworkSource = blurhashimage::artworkSource(track.imageItemId(), track.imageTag());
    row.blurhash = track.primaryImageBlurhash.value_or(QString());
    return row;
}

void UpNextModel::fetch(QStringList ids)
{
    // One reader thread: the reads finish, and are applied, in the order they were started.
    QPointer<UpNextModel> self(this);
    // The worker captures no this. self is checked again in the posted step, which runs on the
    // model's thread, where m_rows and m_reading may be changed.
    startOn(m_reader, [self, ids = std::move(ids), persistence = &m_persistence] {
        QHash<QString, RowData> rows;
        QString error;
        try {
            // One query for all rows; a fresh connection, so none outlives a store that is made anew.
            const auto store = persistence->openConnection();
            for (const model::Track& track :
                 store->reads().fetch<model::Track>(model::requests::rowsWithIds(model::Entity::Track, ids))) {
                if (track.id)
                    rows.insert(*track.id, rowDataOf(track));
            }
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        postTo(
            self.data(),
            [self, ids, rows = std::move(rows), error] {
                if (!self)
                    return;
                if (!error.isEmpty()) {
                    // The ids leave m_reading without entering m_rows, so the next fetchShown()
                    // that covers them tries again. Details read earlier stay as they were.
                    for (const QString& id : ids)
                        self->m_reading.remove(id);
                    upNextLog()->error("Failed to load data, error={}", error.toStdString());
                    emit self->fetched();
                    return;
                }
                self->apply(ids, rows);
            },
            Qt::QueuedConnection);
    });
}

void UpNextModel::apply(const QStringList& asked, const QHash<QString, RowData>& rows)
{
    for (const QString& id : asked) {
        m_reading.remove(id);
        const auto found = rows.constFind(id);
        // Not in the store (deleted, or not synced yet): an empty row.
        m_rows.insert(id, found != rows.constEnd() ? std::optional<RowData>(*found) : std::nullopt);
    }
    // All rows are announced, since an id can stand in several and the queue may have changed
    // while the read ran.
    if (count() > 0)
        emit dataChanged(index(0), index(count() - 1));
    emit fetched();
}

void UpNextModel::onTablesChanged(const model::StoreChange& change)
{
    if (m_ids.empty() || !change.touches(kReadTables))
        return;
    // Only the rows near the view are read again; the others are dropped, to be read when shown.
    const int first = std::max(0, m_firstShown - kMargin);
    const int last = std::min(count() - 1, m_lastShown + kMargin);
    QSet<QString> near;
    for (int row = first; row <= last; ++row)
        near.insert(m_ids[std::size_t(row)]);
    // Rows near the view keep their old details until the new read arrives, so they do not turn
    // empty in between.
    for (auto it = m_rows.begin(); it != m_rows.end();)
        it = near.contains(it.key()) ? std::next(it) : m_rows.erase(it);
    fetchShown(true);
}

} // namespace sorvel::nowplaying
