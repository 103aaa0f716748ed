/*
 * Serves one playlist to its page from a live query of at most one expected row, plus direct store
 * reads when a row is played. A new id rebuilds the query, and its signals are passed on as
 * titleChanged, the one notification behind the title, artwork, blurhash, covers and download
 * mark, whose getters then read row 0 again. play() takes a fresh list from tracks() and settles
 * the start index before handing both over, while playAll() and shuffle() pass the playlist record
 * itself to the application state.
 */
#include "Sorvel/library/playlists/PlaylistPageModel.h"

#include "BlurhashImage/ArtworkSource.h"
#include "Sorvel/library/playlists/PlaylistsQueries.h"
#include "Sorvel/library/playlists/PlaylistsScreenModel.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/tracks/TrackListModel.h"
#include "SorvelLog/Log.h"

#include <QHash>

namespace sorvel::library {

namespace {

auto pageLog() { return log::logger("PlaylistPage"); }

} // namespace

PlaylistPageModel::PlaylistPageModel(QObject* parent) : ScreenSources(parent) {}

PlaylistPageModel::~PlaylistPageModel() = default;

void PlaylistPageModel::setPlaylistId(const QString& id)
{
    if (id == m_playlistId)
        return;
    // Stored before rebuild(), which builds its request from the member.
    m_playlistId = id;
    emit playlistIdChanged();
    rebuild();
}

void PlaylistPageModel::rebuild()
{
    // Dropped first, so an empty id or absent persistence leaves no query and the getters fall
    // back to empty values.
    m_playlist.reset();
    if (persistence() && !m_playlistId.isEmpty()) {
        // The role map is empty and the role function returns nothing, because the page reads the
        // record and its facts through record(0) and not through roles.
        m_playlist = std::make_unique<CountedRecordModel<model::Playlist>>(
            *persistence(), playlistRequest(m_playlistId), &playlistFacts, QHash<int, QByteArray>{},
            [](const model::Playlist&, const RowFacts&, int) { return QVariant{}; });
        // A rename keeps the count: follow every re-read.
        connect(m_playlist.get(), &model::LiveQueryModel::countChanged, this, &PlaylistPageModel::titleChanged);
        connect(m_playlist.get(), &model::LiveQueryModel::refreshed, this, &PlaylistPageModel::titleChanged);
    }
    // Sent even when no query was made, so bindings drop the previous playlist's values.
    emit titleChanged();
}

std::optional<model::Playlist> PlaylistPageModel::playlist() const
{
    // The count is checked before row 0 is asked for: no query and a query without rows both end
    // as nullopt. The record comes paired with its RowFacts, and only the first half is returned
    // here.
    const auto found = m_playlist && m_playlist->count() > 0 ? m_playlist->record(0) : std::nullopt;
    return found ? std::optional{found->first} : std::nullopt;
}

QString PlaylistPageModel::title() const
{
    const auto playlist = this->playlist();
    if (!playlist)
        return {};
    // Only a null name gets the fallback; a stored empty name is returned as it is.
    return playlist->name ? *playlist->name : tr("Untitled playlist");
}

QUrl PlaylistPageModel::artworkSource() const
{
    // Without an image of its own the header shows the mosaic of its covers.
    const auto playlist = this->playlist();
    return playlist && playlist->primaryImageTag ? blurhashimage::artworkSource(playlist->id, playlist->primaryImageTag) : QUrl{};
}

QString PlaylistPageModel::blurhash() const
{
    const auto playlist = this->playlist();
    return playlist ? playlist->primaryImageBlurhash.value_or(QString{}) : QString{};
}

QVariantList PlaylistPageModel::covers() const
{
    const auto found = m_playlist && m_playlist->count() > 0 ? m_playlist->record(0) : std::nullopt;
    return found ? found->second.covers : QVariantList{};
}

bool PlaylistPageModel::markedForDownload() const
{
    const auto playlist = this->playlist();
    return playlist && playlist->markedForDownloadAt.has_value();
}

QString PlaylistPageModel::summary(int trackCount) const
{
    const auto found = m_playlist && m_playlist->count() > 0 ? m_playlist->record(0) : std::nullopt;
    // The length once the entries' totals are read; the count alone until then.
    if (!found)
        return countText(trackCount, QT_TRANSLATE_N_NOOP("Counts", "%n track(s)"));
    // The count is the caller's, while the seconds come from the facts read with the row, so the
    // two can briefly differ during a change.
    return tracks::trackListSummary(trackCount, found->second.seconds);
}

void PlaylistPageModel::download()
{
    const auto playlist = this->playlist();
    if (!playlist || playlist->markedForDownloadAt || !appState())
        return;
    appState()->download(*playlist);
}

std::vector<model::Track> PlaylistPageModel::tracks() const
{
    if (!persistence() || m_playlistId.isEmpty())
        return {};
    model::Store& store = persistence()->store();
    const auto items = store.reads().fetch<model::PlaylistItem>(playlistItemsRequest(m_playlistId));
    QStringList ids;
    for (const auto& item : items)
        if (item.trackId)
            ids << *item.trackId;
    // Keyed by id because the entries, not the result of the track read, must decide order and
    // repeats. Entries A, B, A with B's track gone give A, A.
    QHash<QString, model::Track> byId;
    for (auto& track : store.reads().tracks(ids))
        if (track.id)
            byId.emplace(*track.id, std::move(track));
    std::vector<model::Track> tracks;
    tracks.reserve(items.size());
    for (const auto& item : items)
        if (item.trackId)
            if (const auto found = byId.constFind(*item.trackId); found != byId.constEnd())
                tracks.push_back(*found);
    return tracks;
}

void PlaylistPageModel::play(int position, const QString& trackId)
{
    std::vector<model::Track> list;
    // A failed store read is logged and ends the call here; tracks() itself lets the exception
    // through to its other callers.
    try {
        list = tracks();
    } catch (const std::exception& e) {
        pageLog()->error("Could not read the playlist's entries: {}", e.what());
        return;
    }
    int start = -1;
    // The position counts only while it still holds the clicked track, which tells repeats apart:
    // in A, B, A a click on the last row starts at 2, where a search by id would give 0. If the
    // list has shifted, the first match is taken.
    if (position >= 0 && position < static_cast<int>(list.size()) && list[std::size_t(position)].id == trackId) {
        start = position;
    } else {
        for (std::size_t i = 0; i < list.size() && start < 0; ++i)
            if (list[i].id == trackId)
                start = static_cast<int>(i);
    }
    if (start < 0)
        return;
    if (m_player)
        m_player(list, start);
    else if (auto* app = appState())
        app->play(list, start);
}

void PlaylistPageModel::playAll()
{
    const auto playlist = this->playlist();
    if (playlist && appState())
        appState()->play(*playlist, 0);
}

void PlaylistPageModel::shuffle()
{
    const auto playlist = this->playlist();
    if (playlist && appState())
        appState()->shuffle(*playlist);
}

} // namespace sorvel::library
