#include "Sorvel/library/playlists/PlaylistPageModel.h"

#include "BlurhashImage/ArtworkSource.h"
#include "Sorvel/library/playlists/PlaylistsQueries.h"
#include "Sorvel/session/AppState.h"
#include "SorvelLog/Log.h"

#include <QHash>

namespace sorvel::library {

namespace {

auto pageLog()
{
    return log::logger("PlaylistPage");
}

QString durationText(qint64 seconds)
{
    const qint64 s = std::max<qint64>(0, seconds);
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3").arg(s / 3600).arg((s / 60) % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

/// The entries with their tracks, read through one connection.
std::vector<PlaylistEntriesModel::Entry> readEntries(model::Store& store, const model::FetchRequest& request)
{
    std::vector<PlaylistEntriesModel::Entry> entries;
    const auto items = store.fetch<model::PlaylistItem>(request);
    QStringList ids;
    for (const auto& item : items)
        if (item.trackId)
            ids << *item.trackId;
    QHash<QString, model::Track> tracks;
    for (auto& track : store.tracks(ids))
        if (track.id)
            tracks.insert(*track.id, std::move(track));
    entries.reserve(items.size());
    for (const auto& item : items) {
        PlaylistEntriesModel::Entry entry{item, std::nullopt};
        if (item.trackId) {
            const auto found = tracks.constFind(*item.trackId);
            if (found != tracks.constEnd())
                entry.track = *found;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace

struct PlaylistEntriesModel::Rows : Window {
    std::vector<Entry> entries;
};

PlaylistEntriesModel::PlaylistEntriesModel(model::PersistenceManager& persistence, model::FetchRequest request,
                                           QObject* parent)
    : LiveQueryModel(persistence, std::move(request), parent)
{
    load();
}

PlaylistEntriesModel::~PlaylistEntriesModel()
{
    waitForJobs();
}

QHash<int, QByteArray> PlaylistEntriesModel::roleNames() const
{
    return {{EntryIdRole, "entryId"},     {TrackIdRole, "trackId"},   {TitleRole, "title"},
            {ArtistsRole, "artists"},     {AlbumRole, "album"},       {DurationRole, "duration"},
            {PositionRole, "position"},   {ArtworkRole, "artworkSource"}, {BlurhashRole, "blurhash"}};
}

std::shared_ptr<const model::LiveQueryModel::Window> PlaylistEntriesModel::readWindow(model::Store& store,
                                                                               const model::FetchRequest& request) const
{
    auto rows = std::make_shared<Rows>();
    rows->entries = readEntries(store, request);
    return rows;
}

QVariant PlaylistEntriesModel::windowData(const Window& window, int offsetInWindow, int role) const
{
    const auto& entries = static_cast<const Rows&>(window).entries;
    if (offsetInWindow < 0 || offsetInWindow >= static_cast<int>(entries.size()))
        return {};
    const Entry& e = entries[static_cast<std::size_t>(offsetInWindow)];
    switch (role) {
    case EntryIdRole: return e.item.id.value_or(QString{});
    case TrackIdRole: return e.track && e.track->id ? *e.track->id : QString{};
    case Qt::DisplayRole:
    case TitleRole: return e.track ? e.track->displayName() : tr("Unavailable track");
    case ArtistsRole: return e.track ? e.track->artistsText() : QString{};
    case AlbumRole: return e.track ? e.track->albumName() : QString{};
    case DurationRole: return e.track ? durationText(e.track->durationInSeconds) : QString{};
    case PositionRole: return e.item.index;
    case ArtworkRole: return e.track ? blurhashimage::artworkSource(e.track->imageItemId(), e.track->imageTag()) : QUrl{};
    case BlurhashRole: return e.track ? e.track->imageBlurhash().value_or(QString{}) : QString{};
    }
    return {};
}

std::optional<PlaylistEntriesModel::Entry> PlaylistEntriesModel::entry(int row) const
{
    const auto [found, offset] = locate(row);
    const auto* rows = static_cast<const Rows*>(found);
    if (!rows || offset < 0 || static_cast<std::size_t>(offset) >= rows->entries.size())
        return std::nullopt;
    return rows->entries[static_cast<std::size_t>(offset)];
}

// ---- The page

PlaylistPageModel::PlaylistPageModel(QObject* parent) : ScreenSources(parent) {}

PlaylistPageModel::~PlaylistPageModel() = default;

void PlaylistPageModel::setPlaylistId(const QString& id)
{
    if (id == m_playlistId)
        return;
    m_playlistId = id;
    emit playlistIdChanged();
    rebuild();
}

void PlaylistPageModel::rebuild()
{
    m_entries.reset();
    m_playlist.reset();
    if (persistence() && !m_playlistId.isEmpty()) {
        m_entries = std::make_unique<PlaylistEntriesModel>(*persistence(), playlistItemsRequest(m_playlistId));
        model::FetchRequest one = model::FetchRequest::of(model::Entity::Playlist);
        one.predicate = model::Predicate{QStringLiteral("playlist.id = ?"), {m_playlistId}};
        m_playlist = std::make_unique<model::RecordListModel<model::Playlist>>(
            *persistence(), one, QHash<int, QByteArray>{}, [](const model::Playlist&, int) { return QVariant{}; });
        connect(m_playlist.get(), &model::LiveQueryModel::countChanged, this, &PlaylistPageModel::titleChanged);
        connect(m_playlist.get(), &model::LiveQueryModel::refreshed, this, &PlaylistPageModel::titleChanged);
    }
    emit entriesChanged();
    emit titleChanged();
}

QString PlaylistPageModel::title() const
{
    if (!m_playlist || m_playlist->count() == 0)
        return {};
    const auto playlist = m_playlist->record(0);
    return playlist && playlist->name ? *playlist->name : tr("Untitled playlist");
}

void PlaylistPageModel::play(int row)
{
    if (!m_entries || !persistence())
        return;
    const auto activated = m_entries->entry(row);
    if (!activated || !activated->track)
        return;
    // The list as stored now; the start is the activated entry's place among the entries that have a track.
    std::vector<model::Track> tracks;
    int start = -1;
    try {
        for (auto& e : readEntries(persistence()->store(), playlistItemsRequest(m_playlistId))) {
            if (!e.track)
                continue;
            if (e.item.rowId == activated->item.rowId)
                start = static_cast<int>(tracks.size());
            tracks.push_back(std::move(*e.track));
        }
    } catch (const std::exception& e) {
        pageLog()->error("Could not read the playlist's entries: {}", e.what());
        return;
    }
    if (start < 0)
        return;
    if (m_player)
        m_player(tracks, start);
    else if (auto* app = appState())
        app->play(tracks, start);
}

} // namespace sorvel::library
