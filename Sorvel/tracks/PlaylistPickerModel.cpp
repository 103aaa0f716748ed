/*
 * Feeds the sheet through two models: PlaylistListModel holds the stored playlists, and
 * PlaylistPickerModel sorts and filters them and adds the selection. A store change that touches
 * playlists or their items makes the inner model reload and apply the difference, which the proxy
 * passes on in its own order. The selection is kept as an id and not as a row, so sorting and
 * filtering leave it alone. setTrackId() with a new id starts a fresh round, and add() ends it.
 */
#include "Sorvel/tracks/PlaylistPickerModel.h"

#include "BlurhashImage/ArtworkSource.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Schema.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/model/StoreTables.h"
#include "Sorvel/model/MosaicQueries.h"
#include "Sorvel/model/TrackTableQueries.h"
#include "Sorvel/tracks/MosaicSources.h"
#include "Sorvel/session/AppState.h"
#include "SorvelLog/Log.h"

namespace sorvel::tracks {

namespace {

const auto& log()
{
    static const auto logger = sorvel::log::logger("AddTrackToPlaylistView");
    return logger;
}

// The count is narrowed to int because tr() takes its plural number as one.
QString tracksText(qint64 n) { return PlaylistPickerModel::tr("%n track(s)", nullptr, int(n)); }

} // namespace

// ---- PlaylistListModel

void PlaylistListModel::setPersistence(model::PersistenceManager* persistence)
{
    if (persistence == m_persistence)
        return;
    // The old manager's connection is cut before the pointer changes; otherwise its changes would
    // go on causing reloads of the new store.
    disconnect(m_changes);
    m_persistence = persistence;
    if (m_persistence)
        m_changes = connect(m_persistence, &model::PersistenceManager::tablesChanged, this, [this](const model::StoreChange& change) {
            if (change.touches({model::tables::kPlaylists, model::tables::kPlaylistItems}))
                reload();
        });
    // Runs for a null manager too, which empties the list.
    reload();
}

std::vector<PickerPlaylist> PlaylistListModel::read(model::Store& store)
{
    std::vector<PickerPlaylist> rows;
    for (model::PlaylistChoice& choice : model::PlaylistChoicesQuery::rows(store)) {
        PickerPlaylist p;
        p.id = std::move(choice.id);
        p.name = std::move(choice.name);
        p.sortName = std::move(choice.sortName);
        p.itemCount = choice.itemCount;
        p.artworkSource = choice.imageTag ? blurhashimage::artworkSource(p.id, choice.imageTag) : QUrl{};
        p.blurhash = choice.blurhash.value_or(QString{});
        // Covers are queried only for a playlist without its own image, which spares the others a
        // second query.
        if (!choice.imageTag)
            p.covers = mosaicSources(model::MosaicCoversQuery::ofPlaylist(store, choice.rowId));
        rows.push_back(std::move(p));
    }
    return rows;
}

void PlaylistListModel::reload()
{
    // Stays empty without a manager or when the read throws, so either case clears the rows.
    std::vector<PickerPlaylist> next;
    if (m_persistence) {
        try {
            next = read(m_persistence->store());
        } catch (const std::exception& e) {
            log()->error("Failed to load data, error={}", e.what());
        }
    }
    // Equal rows end here, so a store change that alters nothing shown sends no notification, and
    // neither does an empty list replaced by an empty one, which would otherwise be a reset.
    if (next == m_rows)
        return;
    model::applyRowsById(m_rows, std::move(next), m_diff);
}

int PlaylistListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(m_rows.size()); }

QVariant PlaylistListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PickerPlaylist& p = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IdRole: return p.id;
    case Qt::DisplayRole:
    case NameRole: return p.name.value_or(tr("Untitled playlist"));
    // The sort name falls back to the plain name and then to an empty string, not to the "Untitled
    // playlist" text, so that lessThan() can recognise a nameless playlist.
    case SortNameRole: return p.sortName ? *p.sortName : p.name.value_or(QString{});
    case SubtitleRole: return tracksText(p.itemCount);
    case ArtworkSourceRole: return p.artworkSource;
    case BlurhashRole: return p.blurhash;
    case CoversRole: return p.covers;
    default: return {};
    }
}

QHash<int, QByteArray> PlaylistListModel::roleNames() const
{
    return {{IdRole, "playlistId"},
            {NameRole, "name"},
            {SortNameRole, "sortName"},
            {SubtitleRole, "subtitle"},
            {ArtworkSourceRole, "artworkSource"},
            {BlurhashRole, "blurhash"},
            {CoversRole, "covers"}};
}

// ---- PlaylistPickerModel

PlaylistPickerModel::PlaylistPickerModel(QObject* parent) : QSortFilterProxyModel(parent), m_collator(model::collationLocale())
{
    // Numeric mode puts "Mix 2" before "Mix 10", where a comparison by character would put it
    // after.
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    setSourceModel(&m_source);
    setDynamicSortFilter(true);
    // The proxy keeps the source order until a sort column is set; from then on the dynamic sort
    // places new and changed rows by itself.
    sort(0);
}

void PlaylistPickerModel::setAppState(session::AppState* appState)
{
    if (appState == m_appState)
        return;
    m_appState = appState;
    setPersistence(appState ? &appState->persistence() : nullptr);
    emit appStateChanged();
}

void PlaylistPickerModel::setTrackId(const QString& trackId)
{
    if (trackId == m_trackId)
        return;
    // A new presentation starts over.
    m_trackId = trackId;
    // Cleared before the setters below emit, so a handler that reads canAdd during their signals
    // does not see the last round's addition.
    m_adding = false;
    setSearchText({});
    setSelectedId({});
    emit trackIdChanged();
    // Emitted here as well because setSelectedId() stays silent when nothing was selected, while
    // the cleared m_adding can still matter to canAdd.
    emit canAddChanged();
}

void PlaylistPickerModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    invalidateFilter();
    emit searchTextChanged();
}

void PlaylistPickerModel::setSelectedId(const QString& id)
{
    if (id == m_selectedId)
        return;
    m_selectedId = id;
    emit selectedIdChanged();
    emit canAddChanged();
    // Both the row that lost the mark and the one that gained it must repaint; reporting the whole
    // range avoids looking up either, and the filter may be hiding one of them. An empty list has
    // no valid range to report.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {SelectedRole});
}

QStringList PlaylistPickerModel::shownIds() const
{
    QStringList ids;
    for (int i = 0; i < rowCount(); ++i)
        ids << data(index(i, 0), PlaylistListModel::IdRole).toString();
    return ids;
}

void PlaylistPickerModel::add()
{
    if (!canAdd() || !m_appState)
        return;
    // Set before the work starts, so a second call fails the canAdd() test. It stays set until
    // setTrackId() receives another id.
    m_adding = true;
    emit canAddChanged();
    model::Store& store = m_appState->persistence().store();
    try {
        // Both records are read now by id; if either is gone, nothing is added and the sheet still
        // closes.
        const auto playlist = store.reads().playlist(m_selectedId);
        const auto track = store.reads().track(m_trackId);
        if (playlist && track)
            m_appState->addTo(*playlist, *track); // reports its own failure
    } catch (const std::exception& e) {
        log()->error("Failed to load data, error={}", e.what());
    }
    // The sheet closes at once; the addition goes on without it.
    m_appState->setShowAddToPlaylistSheetForTrack(std::nullopt);
}

void PlaylistPickerModel::cancel()
{
    if (m_appState)
        m_appState->setShowAddToPlaylistSheetForTrack(std::nullopt);
}

bool PlaylistPickerModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_searchText.isEmpty())
        return true;
    const auto& p = m_source.playlists()[static_cast<std::size_t>(sourceRow)];
    Q_UNUSED(sourceParent);
    // Only the stored name is searched. A playlist without one counts as empty text, so it
    // disappears as soon as something is typed, even if the typed text occurs in the "Untitled
    // playlist" label.
    return p.name.value_or(QString{}).toLower().contains(m_searchText.toLower());
}

bool PlaylistPickerModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QString l = left.data(PlaylistListModel::SortNameRole).toString();
    const QString r = right.data(PlaylistListModel::SortNameRole).toString();
    // Playlists without a name of either kind go last.
    if (l.isEmpty() != r.isEmpty())
        return r.isEmpty();
    // Names the collator finds equal, such as "rock" and "Rock", fall through to the source row,
    // which gives them a fixed order.
    const int order = m_collator.compare(l, r);
    if (order != 0)
        return order < 0;
    return left.row() < right.row();
}

QVariant PlaylistPickerModel::data(const QModelIndex& index, int role) const
{
    // The id is fetched through the same index with another role, which goes to the base class
    // below. The empty check keeps a row with an empty id from looking selected when nothing is.
    if (role == SelectedRole)
        return !m_selectedId.isEmpty() && index.data(PlaylistListModel::IdRole).toString() == m_selectedId;
    return QSortFilterProxyModel::data(index, role);
}

QHash<int, QByteArray> PlaylistPickerModel::roleNames() const
{
    // Starts from the source's names so its roles stay reachable through the proxy; SelectedRole
    // is numbered after the last of them and cannot collide.
    auto roles = m_source.roleNames();
    roles.insert(SelectedRole, "selected");
    return roles;
}

} // namespace sorvel::tracks
