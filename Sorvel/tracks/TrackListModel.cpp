/*
 * Loads the tracks of one source, filters them, lays them out as rows with disc and work headings,
 * and keeps those rows current for a view. Setters and store changes lead to scheduleRead(), which
 * fetches if needed and lays out on the reader thread; onRead() then applies the result on the
 * model's thread as a diff by row id. Tracks and entries are kept as shared constant vectors, so a
 * new filter or layout needs no new fetch. The playing and highlighted marks are kept outside the
 * rows. An entry's position is its index in the source's order, not its row.
 */
#include "Sorvel/tracks/TrackListModel.h"

#include "Sorvel/model/DurationFormatStyle.h"
#include "Sorvel/model/LibraryRequests.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/tracks/TrackRowRules.h"
#include "SorvelLog/Log.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <map>
#include <set>

namespace sorvel::tracks {

namespace {

const auto& log()
{
    static const auto logger = sorvel::log::logger("TrackList");
    return logger;
}

// A store change that touches one of these tables marks the fetched tracks as stale. A table newly
// read by readSource() or by the download status lookup must be added here, or its changes go
// unnoticed.
const QSet<QString> kReadTables{QStringLiteral("tracks"),         QStringLiteral("albums"),          QStringLiteral("libraries"),
                                QStringLiteral("playlist_items"), QStringLiteral("track_downloads"), QStringLiteral("track_artists"),
                                QStringLiteral("artists")};

/// The source's tracks in its own order: the order that playing from a position uses.
std::vector<model::Track> readSource(model::Store& store, TrackListModel::Source source, const QString& id, const QStringList& ids)
{
    switch (source) {
    case TrackListModel::Album: return store.reads().fetch<model::Track>(model::SorvelQuery::tracksFetchRequest(id));
    case TrackListModel::Playlist: {
        // Only entries with a track count, as when the playlist is played.
        const auto items = store.reads().playlistItems(id);
        QStringList wanted;
        for (const auto& item : items)
            if (item.trackId)
                wanted << *item.trackId;
        // The hash serves as a lookup only; walking the items again restores the playlist's order
        // and its repeats. Entries A, B, A with B not stored give A, A, and the second A then has
        // position 1, not 2.
        QHash<QString, model::Track> byId;
        for (auto& track : store.reads().tracks(wanted))
            byId.emplace(track.idInContext(), std::move(track));
        std::vector<model::Track> tracks;
        for (const auto& item : items)
            if (item.trackId)
                if (const auto it = byId.constFind(*item.trackId); it != byId.constEnd())
                    tracks.push_back(*it);
        return tracks;
    }
    case TrackListModel::Favorites:
        return store.reads().fetch<model::Track>(model::requests::favoriteTracksBySortName(model::SorvelQuery{store}));
    case TrackListModel::Tracks: {
        // The given ids set the order here too: a repeated id yields its track again, and an id
        // that is not stored drops out.
        QHash<QString, model::Track> byId;
        for (auto& track : store.reads().tracks(ids))
            byId.emplace(track.idInContext(), std::move(track));
        std::vector<model::Track> tracks;
        for (const QString& trackId : ids)
            if (const auto it = byId.constFind(trackId); it != byId.constEnd())
                tracks.push_back(*it);
        return tracks;
    }
    case TrackListModel::NoSource: break;
    }
    return {};
}

/// Work runs of one section; one untitled run when grouping is off or a track names no work.
std::vector<std::pair<std::optional<QString>, std::vector<const TrackListEntry*>>>
workGroups(const std::vector<const TrackListEntry*>& rows, bool allowGrouping)
{
    std::vector<std::pair<std::optional<QString>, std::vector<const TrackListEntry*>>> groups;
    // A single track without a work title turns grouping off for the whole section. An empty
    // section passes this test and then yields no group at all.
    const bool grouped =
        allowGrouping && std::all_of(rows.begin(), rows.end(), [](const auto* e) { return e->workTitle.has_value(); });
    if (!grouped) {
        if (!allowGrouping || !rows.empty())
            groups.push_back({std::nullopt, rows});
        return groups;
    }
    for (const auto* entry : rows) {
        // Only the last group is compared, so the order of the tracks is kept and a title can
        // return: works X, X, Y, X make three groups.
        if (groups.empty() || groups.back().first != entry->workTitle)
            groups.push_back({entry->workTitle, {}});
        groups.back().second.push_back(entry);
    }
    return groups;
}

} // namespace

TrackListEntry TrackListEntry::from(const model::Track& track, int position, int downloadStatus)
{
    TrackListEntry e;
    e.position = position;
    e.trackId = track.idInContext();
    e.name = track.displayName();
    e.artists = track.artistsText();
    // The placeholder stands in only when the track has no artist names at all; names that are
    // present but give an empty text leave the field empty.
    if (e.artists.isEmpty() && !track.artistNames)
        e.artists = QCoreApplication::translate("Placeholders", "Unknown artist");
    e.albumName = track.albumName();
    e.albumId = track.album && track.album->id ? *track.album->id : QString{};
    e.discNumber = track.discNumber;
    e.indexNumber = track.indexNumber;
    e.durationInSeconds = track.durationInSeconds;
    e.favorite = track.isFavorite;
    e.ignored = track.isIgnored;
    e.markedForDownload = track.markedForDownloadAt.has_value();
    e.downloadStatus = downloadStatus;
    e.imageItemId = track.imageItemId().value_or(QString{});
    e.imageTag = track.imageTag().value_or(QString{});
    e.blurhash = track.imageBlurhash().value_or(QString{});
    e.workTitle = track.workTitle();
    // Built last, from the finished fields, so the artist placeholder is part of the text that the
    // filter sees.
    e.searchText = InListFilter::searchText(e.name, e.artists, e.albumName);
    return e;
}

TrackListContent layOut(const std::vector<TrackListEntry>& entries, const InListFilter& filter, const TrackListLayout& layout)
{
    TrackListContent content;
    // These pointers lead into `entries`, which must stay unchanged until the rows are built; an
    // entry is copied only when its row is made.
    std::vector<const TrackListEntry*> shown;
    for (const auto& entry : entries) {
        if (!filter.matches(entry.searchText))
            continue;
        shown.push_back(&entry);
        // A negative duration counts as zero: 200, -1 and 100 seconds add up to 300.
        content.totalSeconds += std::max<qint64>(0, entry.durationInSeconds);
        if (entry.indexNumber != 0)
            content.largestIndexNumber = std::max(content.largestIndexNumber, entry.indexNumber);
    }
    content.trackCount = static_cast<int>(shown.size());

    // Sections: one per disc when an album style list spans two or more discs, else one.
    std::vector<std::pair<std::optional<qint64>, std::vector<const TrackListEntry*>>> sections;
    // Discs are counted after filtering, so a query that leaves tracks of one disc only also
    // removes the disc headings.
    std::set<qint64> discs;
    for (const auto* e : shown)
        discs.insert(e->discNumber);
    if (layout.albumStyle && discs.size() >= 2) {
        // The map puts the discs in ascending order, and the stable sort keeps the source's order
        // among equal track numbers. A list that is not split by disc is not sorted at all.
        std::map<qint64, std::vector<const TrackListEntry*>> byDisc;
        for (const auto* e : shown)
            byDisc[e->discNumber].push_back(e);
        for (auto& [disc, rows] : byDisc) {
            std::stable_sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->indexNumber < b->indexNumber; });
            sections.push_back({disc, std::move(rows)});
        }
    } else {
        sections.push_back({std::nullopt, std::move(shown)});
    }

    // Counted across all sections, because the diff tells rows apart by id over the whole list:
    // track "a" listed three times gets "a", "a#1" and "a#2".
    QHash<QString, int> occurrences;
    for (const auto& [disc, rows] : sections) {
        if (disc) {
            TrackListRow heading;
            heading.kind = TrackListRow::Disc;
            heading.id = QStringLiteral("disc:%1").arg(*disc);
            heading.heading = QCoreApplication::translate("TrackList", "Disc %1").arg(*disc);
            content.rows.push_back(std::move(heading));
        }
        const auto groups = workGroups(rows, layout.allowGroupingByMovement);
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const auto& [title, members] = groups[g];
            if (title) {
                TrackListRow heading;
                heading.kind = TrackListRow::Work;
                // The run's index is used rather than its title, so a work that appears twice gets
                // two ids. The second run of disc 2 is "work:2:1"; without discs the first is
                // "work:-1:0".
                heading.id = QStringLiteral("work:%1:%2").arg(disc.value_or(-1)).arg(g);
                heading.heading = *title;
                heading.firstInSection = g == 0;
                content.rows.push_back(std::move(heading));
            }
            for (const auto* e : members) {
                TrackListRow row;
                row.kind = TrackListRow::Track;
                // A track listed twice keeps one id per occurrence; one without an id goes by position.
                const QString base = e->trackId.isEmpty() ? QStringLiteral("position:%1").arg(e->position) : e->trackId;
                const int seen = occurrences[base]++;
                row.id = seen == 0 ? base : QStringLiteral("%1#%2").arg(base).arg(seen);
                row.movement = title.value_or(QString{});
                row.entry = *e;
                content.rows.push_back(std::move(row));
            }
        }
    }
    return content;
}

QString trackListSummary(int trackCount, qint64 totalSeconds)
{
    const QString duration = model::DurationFormatStyle{}.format(std::chrono::seconds{totalSeconds});
    // translate() resolves %n and the plural form from the count first; arg() then fills in the
    // duration.
    return QCoreApplication::translate("TrackList", "%n track(s) · %1", nullptr, trackCount).arg(duration);
}

// What the reader thread hands back. After a mere layout, `tracks` and `entries` are the same
// vectors that were passed in, and `reread` is false.
struct TrackListModel::Read {
    bool reread = false;
    std::shared_ptr<const std::vector<model::Track>> tracks;
    std::shared_ptr<const std::vector<TrackListEntry>> entries;
    TrackListContent content;
};

TrackListModel::TrackListModel(QObject* parent) : QAbstractListModel(parent)
{
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(250);
    connect(&m_coalesce, &QTimer::timeout, this, [this] { scheduleRead(true); });
}

TrackListModel::~TrackListModel() = default;

void TrackListModel::setPersistence(model::PersistenceManager* persistence)
{
    if (persistence == m_persistence)
        return;
    // The reader refers to the old persistence, so it goes first; its destructor blocks until a
    // read under way has ended.
    m_reader.reset();
    disconnect(m_changes);
    m_persistence = persistence;
    if (m_persistence) {
        m_reader = std::make_unique<StoreReader>(*m_persistence, QStringLiteral("TrackList reader"));
        m_changes = connect(m_persistence, &model::PersistenceManager::tablesChanged, this, &TrackListModel::onTablesChanged);
    }
    // Without a persistence this empties the list at once, as there is no reader to wait for.
    scheduleRead(true);
}

void TrackListModel::setAppState(session::AppState* appState)
{
    if (appState == m_appState)
        return;
    m_appState = appState;
    m_playing.reset();
    // With no app state nobody is left to report that playback ended, so the mark is cleared by
    // hand.
    if (m_appState)
        m_playing = m_appState->playback().followPlaying(this, [this](const QString& id, bool on) { setNowPlaying(id, on); });
    else
        setNowPlaying({}, false);
    // This returns early when the persistence is unchanged, so a new state over the same store
    // causes no fetch.
    setPersistence(m_appState ? &m_appState->persistence() : nullptr);
}

void TrackListModel::setSource(Source source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    // Setting source and id in turn starts two reads. Just the later one, which carries both
    // values, is delivered, so a mix of new source and old id does not reach the rows.
    scheduleRead(true);
}

void TrackListModel::setSourceId(const QString& id)
{
    if (id == m_sourceId)
        return;
    m_sourceId = id;
    emit sourceChanged();
    scheduleRead(true);
}

void TrackListModel::setTrackIds(const QStringList& ids)
{
    if (ids == m_trackIds)
        return;
    m_trackIds = ids;
    emit sourceChanged();
    scheduleRead(true);
}

void TrackListModel::setPlaylistStyle(bool playlist)
{
    if (playlist == !m_layout.albumStyle)
        return;
    m_layout.albumStyle = !playlist;
    emit layoutChanged();
    // False asks for a new layout of the entries at hand; a fetch still happens if one is pending
    // or none has been applied yet.
    scheduleRead(false);
}

void TrackListModel::setAllowGroupingByMovement(bool allow)
{
    if (allow == m_layout.allowGroupingByMovement)
        return;
    m_layout.allowGroupingByMovement = allow;
    emit layoutChanged();
    scheduleRead(false);
}

void TrackListModel::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    // Replaced as a whole rather than changed in place, because a read under way may still be
    // using the old filter on the reader thread.
    m_filter = std::make_shared<const InListFilter>(query); // logs the query (and an invalid pattern) once
    emit queryChanged();
    scheduleRead(false);
}

void TrackListModel::setHighlightedTrackId(const QString& id)
{
    if (id == m_highlightedTrackId)
        return;
    const QString old = m_highlightedTrackId;
    m_highlightedTrackId = id;
    emit highlightedTrackIdChanged();
    // The new id is already stored, so both the row losing the highlight and the one gaining it
    // answer with their new state.
    emitTrackChanged(old, HighlightedRole);
    emitTrackChanged(id, HighlightedRole);
}

// The widest number among the tracks that pass the filter sets the width, so it can shrink while a
// query is active.
int TrackListModel::leadingItemWidth() const { return m_layout.albumStyle ? numberColumnWidth(m_content.largestIndexNumber) : 0; }

void TrackListModel::onTablesChanged(const model::StoreChange& change)
{
    if (change.touches(kReadTables)) {
        // Set at once, not when the timer fires, so that a filter or layout change in the meantime
        // fetches the new data too.
        m_needsRead = true;
        // A running timer is not restarted: changes arriving without pause still lead to a read
        // 250 ms after the first, instead of putting it off again and again.
        if (!m_coalesce.isActive())
            m_coalesce.start();
    }
}

void TrackListModel::scheduleRead(bool reread)
{
    m_needsRead = m_needsRead || reread;
    if (!m_reader) {
        // Without a store, a pending fetch is answered on the spot with empty lists, while a mere
        // layout change has nothing to lay out and does nothing.
        if (m_needsRead) {
            m_needsRead = false;
            onRead(Read{
                true, std::make_shared<const std::vector<model::Track>>(), std::make_shared<const std::vector<TrackListEntry>>(), {}});
        }
        return;
    }
    // This read covers the store changes that the timer was waiting for, so letting it fire would
    // fetch the same data twice.
    if (m_needsRead)
        m_coalesce.stop();
    // A re-read is asked for again until one is applied: a newer read drops the older one's result.
    m_reader->read(
        this,
        [reread = m_needsRead || !m_entries, source = m_source, id = m_sourceId, ids = m_trackIds, filter = m_filter,
         layout = m_layout, tracks = m_tracks, entries = m_entries](model::Store& store) {
            // This runs on the reader thread and works on captured copies and shared constant
            // vectors only; it must not touch the model's members.
            Read read;
            read.reread = reread;
            read.tracks = tracks;
            read.entries = entries;
            if (reread) {
                try {
                    auto fetched = readSource(store, source, id, ids);
                    // All downloads are read in one go and looked up by the track's row id, which
                    // spares a query per track. A track that is not in the hash gets kNoDownload.
                    QHash<qint64, int> statuses;
                    if (!fetched.empty())
                        for (const auto& download : store.downloadRecords().downloads())
                            if (download.trackRowId)
                                statuses.insert(*download.trackRowId, static_cast<int>(download.status_));
                    auto built = std::make_shared<std::vector<TrackListEntry>>();
                    built->reserve(fetched.size());
                    for (std::size_t i = 0; i < fetched.size(); ++i)
                        built->push_back(
                            TrackListEntry::from(fetched[i], static_cast<int>(i), statuses.value(fetched[i].rowId, kNoDownload)));
                    // The fetched tracks are moved only after the entries were built from them.
                    // Both vectors keep the same order, so an entry's position is also an index
                    // into the tracks.
                    read.tracks = std::make_shared<const std::vector<model::Track>>(std::move(fetched));
                    read.entries = std::move(built);
                } catch (const std::exception& e) {
                    log()->error("Failed to load data, error={}", e.what());
                    // A failed fetch shows an empty list instead of the old one. It still counts
                    // as a re-read, so it is not tried again until something asks for a fetch.
                    read.tracks = std::make_shared<const std::vector<model::Track>>();
                    read.entries = std::make_shared<const std::vector<TrackListEntry>>();
                }
            }
            read.content = layOut(*read.entries, *filter, layout);
            return read;
        },
        [this](Read read) { onRead(std::move(read)); });
}

void TrackListModel::onRead(Read read)
{
    if (read.reread) {
        // A store change that came in during this read is not lost: its timer is still running and
        // will ask for a fetch of its own.
        m_needsRead = false;
        log()->info("Fetched {} track(s)", read.entries->size());
    }
    m_tracks = std::move(read.tracks);
    m_entries = std::move(read.entries);
    model::applyRowsById(m_rows, std::move(read.content.rows), m_diff);
    // The rows have gone to m_rows, which data() serves; m_content is kept for its figures, such
    // as the largest track number that leadingItemWidth() uses.
    m_content = std::move(read.content);
    if (!m_loaded && m_reader) { // without a store nothing was read
        // Set once and not taken back here; a read that failed and gave an empty list counts as
        // loaded too.
        m_loaded = true;
        emit loadedChanged();
    }
    emit contentChanged();
    emit rowsRefreshed();
}

void TrackListModel::setNowPlaying(const QString& trackId, bool playing)
{
    // A value comes back only when the mark has changed. It is the former track id, needed to
    // refresh the row that loses the mark.
    if (const auto old = m_mark.update(trackId, playing))
        onNowPlayingChanged(*old);
}

void TrackListModel::onNowPlayingChanged(const QString& oldTrackId)
{
    emitTrackChanged(oldTrackId, CurrentRole);
    emitTrackChanged(m_mark.trackId, CurrentRole);
    emit currentTrackChanged();
}

void TrackListModel::emitTrackChanged(const QString& trackId, int role)
{
    if (trackId.isEmpty())
        return;
    // The search goes through the whole list without stopping at a match, because a playlist can
    // hold the same track in several rows.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].kind == TrackListRow::Track && m_rows[i].entry.trackId == trackId)
            emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)), {role});
}

int TrackListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(m_rows.size()); }

QVariant TrackListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TrackListRow& row = m_rows[static_cast<std::size_t>(index.row())];
    const TrackListEntry& e = row.entry;
    const bool track = row.kind == TrackListRow::Track;
    switch (role) {
    case KindRole:
        return row.kind == TrackListRow::Disc   ? QStringLiteral("disc")
               : row.kind == TrackListRow::Work ? QStringLiteral("work")
                                                : QStringLiteral("track");
    case KeyRole: return row.id;
    case Qt::DisplayRole:
    case HeadingRole: return track ? e.name : row.heading;
    case FirstInSectionRole: return row.firstInSection;
    // A heading answers -1, so it cannot pass for the track at position 0.
    case PositionRole: return track ? e.position : -1;
    case TrackIdRole: return e.trackId;
    case NameRole: return e.name;
    case MovementRole: return row.movement;
    case ArtistsRole: return e.artists;
    case AlbumNameRole: return e.albumName;
    case DurationRole: return e.durationInSeconds;
    case TrackIndexRole: return e.indexNumber;
    case FavoriteRole: return e.favorite;
    case IgnoredRole: return e.ignored;
    case DownloadStatusRole: return e.downloadStatus;
    case MarkedForDownloadRole: return e.markedForDownload;
    case ImageItemIdRole: return e.imageItemId;
    case ImageTagRole: return e.imageTag;
    case BlurhashRole: return e.blurhash;
    case CurrentRole: return track && isCurrent(e.trackId, m_mark.trackId);
    case HighlightedRole: return track && isCurrent(e.trackId, m_highlightedTrackId);
    default: return {};
    }
}

QHash<int, QByteArray> TrackListModel::roleNames() const
{
    return {{Qt::DisplayRole, "display"},
            {KindRole, "kind"},
            {KeyRole, "key"},
            {HeadingRole, "heading"},
            {FirstInSectionRole, "firstInSection"},
            {PositionRole, "position"},
            {TrackIdRole, "trackId"},
            {NameRole, "name"},
            {MovementRole, "movement"},
            {ArtistsRole, "artists"},
            {AlbumNameRole, "albumName"},
            {DurationRole, "durationInSeconds"},
            {TrackIndexRole, "trackIndex"},
            {FavoriteRole, "isFavorite"},
            {IgnoredRole, "isIgnored"},
            {DownloadStatusRole, "downloadStatus"},
            {MarkedForDownloadRole, "markedForDownload"},
            {ImageItemIdRole, "imageItemId"},
            {ImageTagRole, "imageTag"},
            {BlurhashRole, "blurhash"},
            {CurrentRole, "current"},
            {HighlightedRole, "highlighted"}};
}

// The first row of the track is returned when it is listed more than once, and -1 when the filter
// hides it.
int TrackListModel::rowOfTrack(const QString& trackId) const
{
    if (trackId.isEmpty())
        return -1;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].kind == TrackListRow::Track && m_rows[i].entry.trackId == trackId)
            return static_cast<int>(i);
    return -1;
}

void TrackListModel::activate(int row)
{
    if (row < 0 || row >= rowCount() || m_rows[static_cast<std::size_t>(row)].kind != TrackListRow::Track)
        return;
    const TrackListEntry& e = m_rows[static_cast<std::size_t>(row)].entry;
    // Copied before the signal, since a connected slot may change the list and leave the reference
    // `e` dangling.
    const QString trackId = e.trackId;
    const int position = e.position;
    emit activated(trackId, position);
    // The signal has gone out by now in any case; the flag decides only whether the model also
    // starts playback itself.
    if (!m_playsOnActivate || !m_appState || !m_tracks)
        return;
    model::Store& store = m_appState->persistence().store();
    try {
        // Album and playlist are played as such, so the history names them; their order is the source's.
        if (m_source == Album) {
            if (const auto album = store.reads().album(m_sourceId))
                m_appState->play(*album, position);
        } else if (m_source == Playlist) {
            if (const auto playlist = store.reads().playlist(m_sourceId))
                m_appState->play(*playlist, position);
        } else {
            // The whole source is played, not just the rows that pass the filter: if the first
            // visible row has position 7, playback is given all tracks and starts from index 7.
            m_appState->play(*m_tracks, position);
        }
    } catch (const std::exception& error) {
        log()->error("Failed to load data, error={}", error.what());
    }
}

} // namespace sorvel::tracks
