/*
 * Presents one artist through four live lists made in rebuild(): the artist's own record, the top
 * songs, the artist's albums and the albums they appear on. readArtist() copies the first row of
 * the record list to m_artist, and the name, images and download flag come from that copy. Play,
 * shuffle and download hand the copy to the app state, while the song actions look up rows of the
 * top songs. Playback is followed apart from the lists: followPlayback() starts again for a new
 * app state and keeps the current track's id.
 */
#include "Sorvel/library/artists/ArtistPageModel.h"

#include "BlurhashImage/ArtworkSource.h"
#include "Sorvel/library/artists/ArtistQueries.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/session/SessionState.h"
#include "SorvelLog/Log.h"

namespace sorvel::library {

namespace {
const std::shared_ptr<spdlog::logger>& log()
{
    static const auto logger = sorvel::log::logger("ArtistView");
    return logger;
}
} // namespace

ArtistPageModel::ArtistPageModel(QObject* parent) : ScreenModel(parent)
{
    // The base class's setAppState() is not virtual, so its signal is the way to notice a new app
    // state; it is emitted before rebuild() runs.
    connect(this, &ScreenModel::appStateChanged, this, &ArtistPageModel::followPlayback);
}

ArtistPageModel::~ArtistPageModel() = default;

void ArtistPageModel::setArtistId(const QString& id)
{
    if (id == m_artistId)
        return;
    m_artistId = id;
    emit artistIdChanged();
    rebuild();
}

void ArtistPageModel::rebuild()
{
    model::PersistenceManager* persistence = this->persistence();
    // The old lists go first, so without a store or an artist id the page ends up with null lists
    // instead of the previous artist's. Deleting the record list also ends its connections to
    // readArtist().
    m_artistRows.reset();
    m_topSongs.reset();
    m_albums.reset();
    m_appearsOn.reset();
    if (persistence && !m_artistId.isEmpty()) {
        const model::SorvelQuery query{persistence->store()};
        m_artistRows = makeArtistList(*persistence, artistRequest(m_artistId));
        m_topSongs = std::make_unique<TopSongsModel>(*persistence, topTracksRequest(query, m_artistId));
        m_albums = makeAlbumListModel(*persistence, artistAlbumsRequest(m_artistId));
        m_appearsOn = makeAlbumListModel(*persistence, appearsOnRequest(query, m_artistId));
        auto* rows = m_artistRows.get();
        // These two signals share one signature and fit in a loop; dataChanged and modelReset
        // differ, so they are connected separately. Together they catch the row appearing,
        // vanishing, changing or being replaced. Several may fire for one update, which is
        // harmless because readArtist() compares before it emits.
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(rows, signal, this, &ArtistPageModel::readArtist);
        connect(rows, &QAbstractItemModel::dataChanged, this, &ArtistPageModel::readArtist);
        connect(rows, &QAbstractItemModel::modelReset, this, &ArtistPageModel::readArtist);
        connect(rows, &model::LiveQueryModel::refreshed, this, &ArtistPageModel::readArtist);
    }
    emit listsChanged();
    // The connections report only later changes, so the first read is made by hand; with no lists
    // it clears m_artist.
    readArtist();
}

void ArtistPageModel::readArtist()
{
    std::optional<model::Artist> artist;
    if (m_artistRows && m_artistRows->rowCount() > 0)
        artist = m_artistRows->record(0);
    const auto same = [](const std::optional<model::Artist>& a, const std::optional<model::Artist>& b) {
        if (a.has_value() != b.has_value())
            return false;
        // Two missing artists count as equal, so a page that has no artist does not emit
        // artistChanged() at every refresh.
        if (!a)
            return true;
        return a->rowId == b->rowId && a->name == b->name && a->backdropImageTag == b->backdropImageTag
               && a->backdropImageBlurhash == b->backdropImageBlurhash && a->markedForDownloadAt == b->markedForDownloadAt;
    };
    if (same(artist, m_artist))
        return;
    m_artist = std::move(artist);
    emit artistChanged();
}

QString ArtistPageModel::name() const { return m_artist ? artistDisplayName(*m_artist) : QString{}; }

bool ArtistPageModel::hasBackdrop() const { return m_artist && m_artist->backdropImageTag.has_value(); }

QUrl ArtistPageModel::backdropSource() const
{
    // An artist without a backdrop gives an empty URL, so no artwork address is built for an image
    // that does not exist.
    if (!hasBackdrop())
        return {};
    return blurhashimage::artworkSource(m_artist->id, m_artist->backdropImageTag, QStringLiteral("Backdrop"));
}

QString ArtistPageModel::backdropBlurhash() const
{
    return m_artist ? m_artist->backdropImageBlurhash.value_or(QString{}) : QString{};
}

QUrl ArtistPageModel::artworkSource() const
{
    if (!m_artist || !m_artist->primaryImageTag)
        return {};
    return blurhashimage::artworkSource(m_artist->id, m_artist->primaryImageTag);
}

QString ArtistPageModel::artworkBlurhash() const { return m_artist ? m_artist->primaryImageBlurhash.value_or(QString{}) : QString{}; }

bool ArtistPageModel::markedForDownload() const { return m_artist && m_artist->markedForDownloadAt.has_value(); }

double ArtistPageModel::fade(double visibleRatio) { return headerFade(visibleRatio); }

void ArtistPageModel::play()
{
    if (appState() && m_artist)
        appState()->play(*m_artist);
}

void ArtistPageModel::shuffle()
{
    if (appState() && m_artist)
        appState()->shuffle(*m_artist);
}

void ArtistPageModel::download()
{
    if (!appState() || !m_artist)
        return;
    // A failure is logged and goes no further. markedForDownload() does not change here; it
    // follows once the artist's row changes in the store and readArtist() runs.
    try {
        appState()->download(*m_artist);
    } catch (const std::exception& e) {
        SLOG(log(), error, "download failed", {{"artist.id", m_artistId.toStdString()}, {"error", e.what()}});
    }
}

void ArtistPageModel::removeDownloads()
{
    if (!appState() || !m_artist)
        return;
    try {
        appState()->removeDownload(*m_artist);
    } catch (const std::exception& e) {
        SLOG(log(), error, "removeDownload failed", {{"artist.id", m_artistId.toStdString()}, {"error", e.what()}});
    }
}

void ArtistPageModel::instantMix()
{
    if (!appState() || !m_artist || !persistence())
        return;
    std::vector<model::Genre> genres;
    try {
        // Each genre is built from its name alone, with 0 in its first field; no genre record is
        // read.
        for (const QString& name : persistence()->store().reads().genreNames(model::Entity::Artist, m_artistId))
            genres.push_back(model::Genre{0, name, std::nullopt});
    } catch (const std::exception& e) {
        SLOG(log(), error, "instant mix failed", {{"artist.id", m_artistId.toStdString()}, {"error", e.what()}});
        // Nothing is played after a failed read, not even the genres gathered before it.
        return;
    }
    appState()->play(genres);
}

std::vector<model::Track> ArtistPageModel::topTracks() const
{
    std::vector<model::Track> tracks;
    // The null test is part of the loop condition, so without a top songs list the result is
    // simply empty.
    for (int row = 0; m_topSongs && row < m_topSongs->rowCount(); ++row)
        if (auto track = m_topSongs->track(row))
            tracks.push_back(std::move(*track));
    return tracks;
}

void ArtistPageModel::playTopSong(int position)
{
    if (!appState())
        return;
    const auto tracks = topTracks();
    // With 5 tracks, positions 0 to 4 pass while -1 and 5 do nothing; an empty list refuses every
    // position.
    if (position < 0 || std::size_t(position) >= tracks.size())
        return;
    // All the top songs are handed over along with the position, not just the one picked.
    appState()->play(tracks, position);
}

void ArtistPageModel::showDetails(int position)
{
    if (appState() && m_topSongs)
        if (auto track = m_topSongs->track(position))
            appState()->setShowTrackInfoSheet(std::move(track));
}

void ArtistPageModel::playNext(int position)
{
    if (appState() && m_topSongs)
        if (auto track = m_topSongs->track(position))
            appState()->playNext(*track);
}

void ArtistPageModel::playLater(int position)
{
    if (appState() && m_topSongs)
        if (auto track = m_topSongs->track(position))
            appState()->playLater(*track);
}

void ArtistPageModel::followPlayback()
{
    // This holds what followPlaying() returned for the earlier app state, so it is let go before
    // another is stored.
    m_playing.reset();
    const auto set = [this](const QString& id, bool) {
        // A report that leaves the track the same emits nothing; the second argument is not used
        // here.
        if (id == m_currentTrackId)
            return;
        m_currentTrackId = id;
        emit currentTrackIdChanged();
    };
    // Without an app state nothing would call the function, so it is called once by hand to clear
    // the last track's id.
    if (appState())
        m_playing = appState()->playback().followPlaying(this, set);
    else
        set({}, false);
}

} // namespace sorvel::library
