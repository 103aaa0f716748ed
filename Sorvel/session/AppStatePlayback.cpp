// AppState's play and shuffle operations: each builds the list to play from the store and hands it to
// the session's playback coordinator, whose command stream starts the playback.

#include "Sorvel/session/AppState.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/PlayQueries.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/playback/Playback.h"

#include <algorithm>
#include <random>

namespace sorvel::session {

using model::Entity;
using model::PlayQueries;
using playback::PlayingBackFrom;

namespace {

/// "Instant mix": how many tracks are drawn from, and how many of them play.
constexpr qint64 kInstantMixPool = 1000;
constexpr std::size_t kInstantMixSize = 200;

// Puts the given vector itself in random order and returns nothing. Each call seeds a new
// generator from the system's random device, so two calls on the same list give unrelated orders.
// It serves both tracks (the instant mix) and albums (the favourite albums).
template <class T>
void shuffled(std::vector<T>& items)
{
    std::random_device seed;
    std::mt19937 generator{seed()};
    std::shuffle(items.begin(), items.end(), generator);
}

} // namespace

// Called from the catch blocks below. The operation goes untranslated to the log, while the
// translated noun is put into the sentence the user sees, so it has to read well as its subject.
// Nothing is thrown again: whether to stop or go on stays with the caller.
void AppState::reportPlayFailure(const QString& operation, const QString& what, const std::exception& error)
{
    SLOG(m_log, error, log::str(operation) + " failed: the library could not be read", {{"error", error.what()}});
    setAlertText(tr("%1 could not be played, because the library could not be read.").arg(what));
}

// The common end of the operations that build a list. The result says whether there was a session
// and something to play, not that sound has started.
bool AppState::handOver(const std::vector<model::Track>& tracks, std::optional<int> startIndex, PlayingBackFrom from)
{
    if (!m_session)
        return false;
    auto& playback = m_session->playbackManager();
    // What counts is whether an index is given, not its value: 0 plays the list in order from the
    // first track, and only nullopt shuffles.
    if (startIndex)
        playback.play(tracks, *startIndex, std::move(from));
    else
        playback.shuffle(tracks, std::move(from));
    return !tracks.empty();
}

// The start index counts in the order that tracksFetchRequest gives, so a caller that takes it
// from a list on screen must show the tracks in that same order.
bool AppState::play(const model::Album& album, int startIndex)
{
    if (!m_session || !album.id)
        return false;
    std::vector<model::Track> tracks;
    try {
        tracks = store().reads().fetch<model::Track>(model::SorvelQuery::tracksFetchRequest(*album.id));
    } catch (const std::exception& e) {
        reportPlayFailure("play album.id=" + *album.id, tr("The album"), e);
        // Leaving here keeps the coordinator out of it: after a failed read no list is handed
        // over.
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
        tracks = PlayQueries::albumTracks(store(), *album.id);
    } catch (const std::exception& e) {
        reportPlayFailure("shuffle album.id=" + *album.id, tr("The album"), e);
        return false;
    }
    return handOver(tracks, std::nullopt, PlayingBackFrom::album(*album.id));
}

// The last argument of artistTracks asks for the ordered list, which matters here because playback
// runs through it from index 0.
bool AppState::play(const model::Artist& artist)
{
    if (!m_session || !artist.id)
        return false;
    std::vector<model::Track> tracks;
    try {
        // The most played first; then newer albums first, each in album order.
        tracks = PlayQueries::artistTracks(store(), *artist.id, true);
    } catch (const std::exception& e) {
        reportPlayFailure("play artist.id=" + *artist.id, tr("The artist's songs"), e);
    }
    return handOver(tracks, 0, PlayingBackFrom::artist(*artist.id));
}

// Asks for the tracks without the ordering that play requests, since the coordinator shuffles them
// anyway.
bool AppState::shuffle(const model::Artist& artist)
{
    if (!m_session || !artist.id)
        return false;
    std::vector<model::Track> tracks;
    try {
        tracks = PlayQueries::artistTracks(store(), *artist.id, false);
    } catch (const std::exception& e) {
        reportPlayFailure("shuffle artist.id=" + *artist.id, tr("The artist's songs"), e);
    }
    return handOver(tracks, std::nullopt, PlayingBackFrom::artist(*artist.id));
}

// The session is not checked here but in handOver, so the store is read first either way. A
// playlist without an id is accepted too.
bool AppState::play(const model::Playlist& playlist, int startIndex)
{
    std::vector<model::Track> tracks;
    try {
        tracks = PlayQueries::playlistTracks(store(), playlist);
    } catch (const std::exception& e) {
        reportPlayFailure("play playlist.id=" + playlist.id.value_or(QString{}), tr("The playlist"), e);
    }
    // Covers an empty playlist as well as one that could not be read, whose list stayed empty
    // after the catch. In both cases the coordinator is not called.
    if (tracks.empty())
        return false;
    return handOver(tracks, startIndex, PlayingBackFrom::playlist(playlist.id.value_or(QString{})));
}

bool AppState::shuffle(const model::Playlist& playlist)
{
    std::vector<model::Track> tracks;
    try {
        tracks = PlayQueries::playlistTracks(store(), playlist);
    } catch (const std::exception& e) {
        reportPlayFailure("shuffle playlist.id=" + playlist.id.value_or(QString{}), tr("The playlist"), e);
    }
    // As in play: an empty or unreadable playlist ends here, before the coordinator is asked for
    // anything.
    if (tracks.empty())
        return false;
    return handOver(tracks, std::nullopt, PlayingBackFrom::playlist(playlist.id.value_or(QString{})));
}

// Joins the albums into one list, in the order of the collection and with each album's own track
// order kept. With albums of 10 and 8 tracks around one that cannot be read, 18 tracks are handed
// over and the first of them starts. Albums without an id are passed over.
void AppState::play(const std::vector<model::Album>& collection)
{
    if (!m_session)
        return;
    std::vector<model::Track> tracks;
    for (const auto& album : collection) {
        if (!album.id)
            continue;
        try {
            auto albumTracks = store().reads().sortedTracks(*album.id);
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
        // The result is optional: without one nothing is handed over and nothing is reported. A
        // list that is present but empty still goes to handOver.
        if (const auto tracks = PlayQueries::genreAlbumTracks(store(), genreAlbums))
            handOver(*tracks, 0, PlayingBackFrom::genre(*genreAlbums.name));
    } catch (const std::exception& e) {
        reportPlayFailure("play genre=" + genreAlbums.name.value_or(QString{}), tr("The genre"), e);
    }
}

void AppState::shuffle(const model::Genre& genreAlbums)
{
    try {
        if (const auto tracks = PlayQueries::genreAlbumTracks(store(), genreAlbums))
            handOver(*tracks, std::nullopt, PlayingBackFrom::genre(*genreAlbums.name));
    } catch (const std::exception& e) {
        reportPlayFailure("shuffle genre=" + genreAlbums.name.value_or(QString{}), tr("The genre"), e);
    }
}

// Genres without a name add nothing to the query. The tracks pass through three steps: a pool is
// read from the store, a random part of it is kept, and the coordinator shuffles that part.
void AppState::play(const std::vector<model::Genre>& genres)
{
    QStringList names;
    for (const auto& genre : genres)
        if (genre.name)
            names << *genre.name;
    std::vector<model::Track> tracks;
    try {
        tracks = PlayQueries::genresTracks(store(), names, kInstantMixPool);
    } catch (const std::exception& e) {
        reportPlayFailure("play genres=" + names.join(u','), tr("The mix"), e);
        return;
    }
    // Shuffling has to come before the cut: it makes the kept tracks a random sample of the pool
    // instead of its first 200. From 640 tracks a random 200 remain, while 150 tracks all stay.
    shuffled(tracks);
    // resize would also lengthen a shorter list, filling it up with default-made tracks, so it
    // runs only when there is something to cut.
    if (tracks.size() > kInstantMixSize)
        tracks.resize(kInstantMixSize);
    handOver(tracks, std::nullopt, PlayingBackFrom::nothing());
}

void AppState::play(const std::vector<model::Track>& tracks, int startIndex)
{
    handOver(tracks, startIndex, PlayingBackFrom::nothing());
}

// Hands over the fetch request itself and reads no tracks here, unlike the overloads that take
// finished lists.
void AppState::play(const QString& trackId, const model::FetchRequest& tracks, int startIndex)
{
    if (m_session)
        m_session->playbackManager().play(trackId, tracks, startIndex, PlayingBackFrom::nothing());
}

void AppState::preparePlayback() { m_playback->prepareDecoders(); }

void AppState::playFavorites()
{
    handOver(PlayQueries::libraryTracks(store(), PlayQueries::Tracks::Favorites, true), 0, PlayingBackFrom::favorites());
}

void AppState::playDownloads()
{
    // Checked before the arguments below are evaluated, so the store is not read when no session
    // could play the result.
    if (!m_session)
        return;
    handOver(PlayQueries::libraryTracks(store(), PlayQueries::Tracks::Downloaded, true), 0, PlayingBackFrom::downloads());
}

void AppState::playFavoriteAlbums() { play(PlayQueries::favoriteAlbums(store())); }

// Only the albums change places. play then appends them one after another and starts at index 0,
// so the tracks inside each album still follow their own order.
void AppState::shuffleFavoriteAlbums()
{
    if (!m_session)
        return;
    auto albums = PlayQueries::favoriteAlbums(store());
    shuffled(albums);
    play(albums);
}

bool AppState::shuffleLibrary()
{
    return handOver(PlayQueries::libraryTracks(store(), PlayQueries::Tracks::All, false), std::nullopt, PlayingBackFrom::nothing());
}

bool AppState::shuffleFavorites()
{
    return handOver(PlayQueries::libraryTracks(store(), PlayQueries::Tracks::Favorites, false), std::nullopt,
                    PlayingBackFrom::favorites());
}

bool AppState::shuffleDownloads()
{
    if (!m_session)
        return false;
    return handOver(PlayQueries::libraryTracks(store(), PlayQueries::Tracks::Downloaded, false), std::nullopt,
                    PlayingBackFrom::downloads());
}

void AppState::playNext(const model::Track& track) { m_playback->playNext(track); }

void AppState::playLater(const model::Track& track) { m_playback->playLater(track); }

// All tracks are read before the first one is queued, so a failed read leaves the queue as it was.
// For tracks 1, 2, 3 the calls come as 3, 2, 1, which leaves 1, 2, 3 ahead of what was queued
// before.
void AppState::playNext(const model::Album& album)
{
    if (!album.id)
        return;
    std::vector<model::Track> tracks;
    try {
        tracks = store().reads().sortedTracks(*album.id);
    } catch (const std::exception& e) {
        reportPlayFailure("playNext album.id=" + *album.id, tr("The album"), e);
        return;
    }
    // Each goes to the front: from the last to the first, the album ends up in order ahead of the rest.
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it)
        playNext(*it);
}

// Passes the album as one list in a single enqueue call, already in the order of sortedTracks, so
// the reversal that playNext needs has no place here.
void AppState::playLater(const model::Album& album)
{
    if (!m_session || !album.id)
        return;
    try {
        m_session->playbackManager().enqueue(store().reads().sortedTracks(*album.id));
    } catch (const std::exception& e) {
        reportPlayFailure("playLater album.id=" + *album.id, tr("The album"), e);
    }
}

} // namespace sorvel::session
