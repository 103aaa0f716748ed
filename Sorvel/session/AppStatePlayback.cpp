// AppState's play and shuffle operations: each builds the list to play from the store and hands it to
// the session's playback coordinator, whose command stream starts the playback.

#include "Sorvel/session/AppState.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/playback/Playback.h"

#include <QHash>

#include <algorithm>
#include <random>

namespace sorvel::session {

using model::Entity;
using model::Predicate;
using playback::PlayingBackFrom;

namespace {

/// "Instant mix": how many tracks are drawn from, and how many of them play.
constexpr qint64 kInstantMixPool = 1000;
constexpr std::size_t kInstantMixSize = 200;

const QString kAlbumOrder = QStringLiteral("track.disc_number, track.index_number");
const QString kNewestFirst = QStringLiteral("track.date_added DESC");

/// The tracks of the artist's own and of its albums, each once.
Predicate artistTracks(const QString& artistId)
{
    return {QStringLiteral("(EXISTS (SELECT 1 FROM track_artists AS ta JOIN artists AS ar ON ar.pk = ta.artist_id "
                           "WHERE ta.track_id = track.pk AND ar.id = ?) "
                           "OR album.artist_id IN (SELECT pk FROM artists WHERE id = ?))"),
            {artistId, artistId}};
}

const Predicate kFavorite{QStringLiteral("track.is_favorite = 1"), {}};
const Predicate kDownloaded{QStringLiteral("EXISTS (SELECT 1 FROM track_downloads AS d WHERE d.track_id = track.pk AND d.status = 1)"), {}};

std::vector<model::Track> tracksWhere(model::Store& store, Predicate predicate, QString sortBy)
{
    auto request = model::FetchRequest::of(Entity::Track);
    request.predicate = std::move(predicate);
    request.sortBy = std::move(sortBy);
    return store.fetch<model::Track>(request);
}

/// Within the enabled libraries.
std::vector<model::Track> scopedTracks(model::Store& store, const Predicate& predicate, const QString& sortBy = {},
                                       std::optional<qint64> limit = std::nullopt)
{
    auto request = model::SorvelQuery{store}.libraryScopedFetchRequest(Entity::Track, predicate, sortBy);
    request.limit = limit;
    return store.fetch<model::Track>(request);
}

std::vector<model::Album> favoriteAlbums(model::Store& store)
{
    const auto request = model::SorvelQuery{store}.libraryScopedFetchRequest(
        Entity::Album, Predicate{QStringLiteral("album.is_favorite = 1"), {}}, QStringLiteral("album.date_added DESC"));
    return store.fetch<model::Album>(request);
}

/// The playlist's tracks in playlist order; entries whose track is not stored are left out.
std::vector<model::Track> playlistTracks(model::Store& store, const model::Playlist& playlist)
{
    const auto items = store.playlistItems(playlist.id.value_or(QString{}));
    QStringList ids;
    for (const auto& item : items)
        if (item.trackId)
            ids << *item.trackId;
    QHash<QString, model::Track> byId;
    for (auto& track : store.tracks(ids))
        byId.insert(*track.id, std::move(track));
    std::vector<model::Track> tracks;
    for (const auto& item : items)
        if (item.trackId)
            if (const auto it = byId.constFind(*item.trackId); it != byId.constEnd())
                tracks.push_back(*it);
    return tracks;
}

/// The genre's albums by sort name (plain text order, a missing one first), each in album order; none
/// for a genre without a name. Throws StoreError.
std::optional<std::vector<model::Track>> genreAlbumTracks(model::Store& store, const model::Genre& genre)
{
    if (!genre.name)
        return std::nullopt;
    {
        auto request = model::FetchRequest::of(Entity::Album);
        request.predicate = {QStringLiteral("album.pk IN (SELECT ag.album_id FROM album_genres AS ag "
                                            "JOIN genres AS g ON g.pk = ag.genre_id WHERE g.name = ?)"),
                             {*genre.name}};
        request.sortBy = QStringLiteral("COALESCE(album.sort_name, ''), album.pk");
        std::vector<model::Track> tracks;
        for (const auto& album : store.fetch<model::Album>(request)) {
            if (!album.id)
                continue;
            auto albumTracks = store.sortedTracks(*album.id);
            tracks.insert(tracks.end(), albumTracks.begin(), albumTracks.end());
        }
        return tracks;
    }
}

template <class T> void shuffled(std::vector<T>& items)
{
    std::random_device seed;
    std::mt19937 generator{seed()};
    std::shuffle(items.begin(), items.end(), generator);
}

} // namespace

void AppState::reportPlayFailure(const QString& operation, const QString& what, const std::exception& error)
{
    SLOG(m_log, error, log::str(operation) + " failed: the library could not be read", {{"error", error.what()}});
    setAlertText(tr("%1 could not be played, because the library could not be read.").arg(what));
}

bool AppState::handOver(const std::vector<model::Track>& tracks, std::optional<int> startIndex, PlayingBackFrom from)
{
    if (!m_session)
        return false;
    auto& playback = m_session->playbackManager();
    if (startIndex)
        playback.play(tracks, *startIndex, std::move(from));
    else
        playback.shuffle(tracks, std::move(from));
    return !tracks.empty();
}

bool AppState::play(const model::Album& album, int startIndex)
{
    if (!m_session || !album.id)
        return false;
    std::vector<model::Track> tracks;
    try {
        tracks = store().fetch<model::Track>(model::SorvelQuery::tracksFetchRequest(*album.id));
    } catch (const std::exception& e) {
        reportPlayFailure("play album.id=" + *album.id, tr("The album"), e);
        return false;
    }
    return handOver(tracks, startIndex, PlayingBackFrom::album(*album.id));
}

bool AppState::shuffle(const model::Album& album)
{
    if (!m_session || !album.id)
        return false;
    std::vector<model::Track> tracks;
    try {
        tracks = tracksWhere(store(), {QStringLiteral("album.id = ?"), {*album.id}}, kAlbumOrder);
    } catch (const std::exception& e) {
        reportPlayFailure("shuffle album.id=" + *album.id, tr("The album"), e);
        return false;
    }
    return handOver(tracks, std::nullopt, PlayingBackFrom::album(*album.id));
}

bool AppState::play(const model::Artist& artist)
{
    if (!m_session || !artist.id)
        return false;
    std::vector<model::Track> tracks;
    try {
        // The most played first; then newer albums first, each in album order.
        tracks = tracksWhere(store(), artistTracks(*artist.id),
                             QStringLiteral("track.play_count DESC, album.release_year DESC, album.premiere_date DESC, ")
                                 + kAlbumOrder);
    } catch (const std::exception& e) {
        reportPlayFailure("play artist.id=" + *artist.id, tr("The artist's songs"), e);
    }
    return handOver(tracks, 0, PlayingBackFrom::artist(*artist.id));
}

bool AppState::shuffle(const model::Artist& artist)
{
    if (!m_session || !artist.id)
        return false;
    std::vector<model::Track> tracks;
    try {
        tracks = tracksWhere(store(), artistTracks(*artist.id),
                             QStringLiteral("album.release_year DESC, album.premiere_date DESC, ") + kAlbumOrder);
    } catch (const std::exception& e) {
        reportPlayFailure("shuffle artist.id=" + *artist.id, tr("The artist's songs"), e);
    }
    return handOver(tracks, std::nullopt, PlayingBackFrom::artist(*artist.id));
}

bool AppState::play(const model::Playlist& playlist, int startIndex)
{
    std::vector<model::Track> tracks;
    try {
        tracks = playlistTracks(store(), playlist);
    } catch (const std::exception& e) {
        reportPlayFailure("play playlist.id=" + playlist.id.value_or(QString{}), tr("The playlist"), e);
    }
    if (tracks.empty())
        return false;
    return handOver(tracks, startIndex, PlayingBackFrom::playlist(playlist.id.value_or(QString{})));
}

bool AppState::shuffle(const model::Playlist& playlist)
{
    std::vector<model::Track> tracks;
    try {
        tracks = playlistTracks(store(), playlist);
    } catch (const std::exception& e) {
        reportPlayFailure("shuffle playlist.id=" + playlist.id.value_or(QString{}), tr("The playlist"), e);
    }
    if (tracks.empty())
        return false;
    return handOver(tracks, std::nullopt, PlayingBackFrom::playlist(playlist.id.value_or(QString{})));
}

void AppState::play(const std::vector<model::Album>& collection)
{
    if (!m_session)
        return;
    std::vector<model::Track> tracks;
    for (const auto& album : collection) {
        if (!album.id)
            continue;
        try {
            auto albumTracks = store().sortedTracks(*album.id);
            tracks.insert(tracks.end(), albumTracks.begin(), albumTracks.end());
        } catch (const std::exception& e) {
            // An album whose tracks cannot be read adds nothing; the others still play.
            reportPlayFailure("play collection album.id=" + *album.id, tr("An album of the list"), e);
        }
    }
    handOver(tracks, 0, PlayingBackFrom::nothing());
}

void AppState::play(const model::Genre& genreAlbums)
{
    try {
        if (const auto tracks = genreAlbumTracks(store(), genreAlbums))
            handOver(*tracks, 0, PlayingBackFrom::genre(*genreAlbums.name));
    } catch (const std::exception& e) {
        reportPlayFailure("play genre=" + genreAlbums.name.value_or(QString{}), tr("The genre"), e);
    }
}

void AppState::shuffle(const model::Genre& genreAlbums)
{
    try {
        if (const auto tracks = genreAlbumTracks(store(), genreAlbums))
            handOver(*tracks, std::nullopt, PlayingBackFrom::genre(*genreAlbums.name));
    } catch (const std::exception& e) {
        reportPlayFailure("shuffle genre=" + genreAlbums.name.value_or(QString{}), tr("The genre"), e);
    }
}

void AppState::play(const std::vector<model::Genre>& genres)
{
    QStringList names;
    for (const auto& genre : genres)
        if (genre.name)
            names << *genre.name;
    std::vector<model::Track> tracks;
    try {
        tracks = scopedTracks(store(),
                              {QStringLiteral("track.album_id IN (SELECT ag.album_id FROM album_genres AS ag JOIN genres AS g "
                                              "ON g.pk = ag.genre_id WHERE g.name IN (SELECT value FROM json_each(?)))"),
                               {QVariant{names}}},
                              {}, kInstantMixPool);
    } catch (const std::exception& e) {
        reportPlayFailure("play genres=" + names.join(u','), tr("The mix"), e);
        return;
    }
    shuffled(tracks);
    if (tracks.size() > kInstantMixSize)
        tracks.resize(kInstantMixSize);
    handOver(tracks, std::nullopt, PlayingBackFrom::nothing());
}

void AppState::play(const std::vector<model::Track>& tracks, int startIndex)
{
    handOver(tracks, startIndex, PlayingBackFrom::nothing());
}

void AppState::play(const QString& trackId, const model::FetchRequest& tracks, int startIndex)
{
    if (m_session)
        m_session->playbackManager().play(trackId, tracks, startIndex, PlayingBackFrom::nothing());
}

void AppState::preparePlayback()
{
    m_playback->prepareDecoders();
}

void AppState::playFavorites()
{
    handOver(scopedTracks(store(), kFavorite, kNewestFirst), 0, PlayingBackFrom::favorites());
}

void AppState::playDownloads()
{
    if (!m_session)
        return;
    handOver(scopedTracks(store(), kDownloaded, kNewestFirst), 0, PlayingBackFrom::downloads());
}

void AppState::playFavoriteAlbums()
{
    play(favoriteAlbums(store()));
}

void AppState::shuffleFavoriteAlbums()
{
    if (!m_session)
        return;
    auto albums = favoriteAlbums(store());
    shuffled(albums);
    play(albums);
}

bool AppState::shuffleLibrary()
{
    return handOver(scopedTracks(store(), {}), std::nullopt, PlayingBackFrom::nothing());
}

bool AppState::shuffleFavorites()
{
    return handOver(scopedTracks(store(), kFavorite), std::nullopt, PlayingBackFrom::favorites());
}

bool AppState::shuffleDownloads()
{
    if (!m_session)
        return false;
    return handOver(scopedTracks(store(), kDownloaded), std::nullopt, PlayingBackFrom::downloads());
}

void AppState::playNext(const model::Track& track)
{
    m_playback->playNext(track);
}

void AppState::playLater(const model::Track& track)
{
    m_playback->playLater(track);
}

void AppState::playNext(const model::Album& album)
{
    if (!album.id)
        return;
    std::vector<model::Track> tracks;
    try {
        tracks = store().sortedTracks(*album.id);
    } catch (const std::exception& e) {
        reportPlayFailure("playNext album.id=" + *album.id, tr("The album"), e);
        return;
    }
    // Each goes to the front: from the last to the first, the album ends up in order ahead of the rest.
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it)
        playNext(*it);
}

void AppState::playLater(const model::Album& album)
{
    if (!m_session || !album.id)
        return;
    try {
        m_session->playbackManager().enqueue(store().sortedTracks(*album.id));
    } catch (const std::exception& e) {
        reportPlayFailure("playLater album.id=" + *album.id, tr("The album"), e);
    }
}

} // namespace sorvel::session
