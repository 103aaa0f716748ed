/*
 * Shows what is kept offline: live lists of the marked items, plus size and status texts computed
 * from the download records. Construction builds the lists and subscribes to the settings and the
 * store. After that two paths keep the screen current: a change of active libraries gives the
 * scoped lists new requests, and a write to the relevant tables has the sizes summed again.
 * Playing and removing go through the app state and do nothing without one; they leave the lists
 * alone, which follow the store.
 */
#include "Sorvel/library/downloads/DownloadsModel.h"

#include "Sorvel/library/home/HomeQueries.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/model/StoreTables.h"
#include "Sorvel/session/AppState.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>

namespace sorvel::library::downloads {

using namespace sorvel::library::home;

namespace {
template <class T>
std::unique_ptr<model::RecordListModel<T>> counter(model::PersistenceManager& persistence, model::FetchRequest request)
{
    return std::make_unique<model::RecordListModel<T>>(persistence, std::move(request), QHash<int, QByteArray>{},
                                                       [](const T&, int) { return QVariant{}; });
}
} // namespace

DownloadsModel::DownloadsModel(model::PersistenceManager& persistence, model::Settings& settings, session::AppState* appState,
                               QObject* parent)
    : QObject(parent)
    , m_appState(appState)
{
    build(persistence, settings);
}

DownloadsModel::~DownloadsModel() = default;

void DownloadsModel::build(model::PersistenceManager& persistence, model::Settings& settings)
{
    // Held without ownership: rescope() and readSizes() go back through this pointer, so the
    // persistence manager must outlive the model.
    m_persistence = &persistence;
    m_settings = &settings;
    if (m_appState)
        m_playing = m_appState->playback().followPlaying(this, [this](const QString& id, bool on) {
            if (m_mark.update(id, on))
                emit currentTrackChanged();
        });
    const QStringList ids = model::SorvelQuery{persistence.store()}.libraryIds();
    model::FetchRequest records = downloadRecords();
    // One row is enough to answer hasRecords(), which only asks whether the count is above zero.
    records.limit = 1;
    m_records = counter<model::TrackDownload>(persistence, std::move(records));
    m_favorites = counter<model::Track>(persistence, favoriteTracks(ids));
    // Playlists take no library ids, so rescope() has no new request for them.
    m_playlists = std::make_unique<PlaylistTileModel>(persistence, markedPlaylists(), PlaylistTileModel::Subtitle::KindAndCount);
    m_artists = std::make_unique<ArtistRowModel>(persistence, markedArtists(ids));
    m_albums = std::make_unique<AlbumTileModel>(persistence, markedAlbums(ids), AlbumTileModel::Subtitle::KindAndArtist);
    m_tracks = std::make_unique<TrackRowModel>(persistence, markedTracks(ids));
    connect(m_records.get(), &model::LiveQueryModel::countChanged, this, &DownloadsModel::hasRecordsChanged);
    connect(m_favorites.get(), &model::LiveQueryModel::countChanged, this, &DownloadsModel::favoritesSubtitleChanged);

    m_showFavorites = settings.value(model::keys::keepFavoritesDownloaded);
    connect(&settings, &model::Settings::keepFavoritesDownloadedChanged, this, [this](bool show) {
        if (show == m_showFavorites)
            return;
        m_showFavorites = show;
        emit showFavoritesChanged();
    });
    connect(&persistence, &model::PersistenceManager::activeLibrariesChanged, this, &DownloadsModel::rescope);
    // Track, album and playlist writes count too, because they can change which album, artist or
    // playlist a finished download's bytes are summed under.
    connect(&persistence, &model::PersistenceManager::tablesChanged, this, [this](const model::StoreChange& change) {
        if (change.touches({model::tables::kDownloads, model::tables::kTracks, model::tables::kAlbums, model::tables::kPlaylistItems}))
            readSizes();
    });
    readSizes();
    emit built();
    emit hasRecordsChanged();
    emit showFavoritesChanged();
    emit favoritesSubtitleChanged();
}

// Swaps the requests inside the existing list objects instead of making new ones, so the pointers
// QML got from the properties stay valid and no built() is needed.
void DownloadsModel::rescope()
{
    const QStringList ids = model::SorvelQuery{m_persistence->store()}.libraryIds();
    m_favorites->setRequest(favoriteTracks(ids));
    m_artists->setRequest(markedArtists(ids));
    m_albums->setRequest(markedAlbums(ids));
    m_tracks->setRequest(markedTracks(ids));
}

void DownloadsModel::readSizes()
{
    std::vector<model::DownloadSize> records;
    std::vector<std::pair<QString, qint64>> playlists;
    try {
        records = m_persistence->store().downloadRecords().sizes();
        playlists = m_persistence->store().downloadRecords().playlistSizes();
    } catch (const std::exception&) {
        // A failed read shows no sizes; the store logs it.
    }
    const auto size = [](qint64 bytes) { return QLocale{}.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat); };
    QHash<QString, qint64> bytes; // per track, album, artist and playlist id
    qint64 favoriteBytes = 0;
    qint64 favoritesWaiting = 0;
    qint64 total = 0;
    qint64 finished = 0;
    QVariantMap sizes;
    QVariantMap statuses;
    for (const model::DownloadSize& record : records) {
        if (!record.trackId.isEmpty() && record.status)
            statuses.insert(record.trackId, int(*record.status));
        // The status is optional, and a missing one also differs from Done, so such a record
        // counts as waiting although it gets no entry in statuses.
        if (record.status != model::TrackDownload::Status::Done) {
            if (record.favorite && record.status != model::TrackDownload::Status::Error)
                ++favoritesWaiting;
            // Only the track gets a state text; albums and artists appear in sizes once a finished
            // track adds bytes to them.
            if (!record.trackId.isEmpty())
                sizes.insert(record.trackId, record.status == model::TrackDownload::Status::Error
                                                 ? QCoreApplication::translate("Library", "Download failed")
                                                 : QCoreApplication::translate("Library", "Waiting to download"));
            continue;
        }
        // Summed apart from the per-id map, where the same bytes are added up to three times, for
        // track, album and artist.
        total += record.bytesWritten;
        ++finished;
        for (const QString& id : {record.trackId, record.albumId, record.artistId})
            if (!id.isEmpty())
                bytes[id] += record.bytesWritten;
        if (record.favorite)
            favoriteBytes += record.bytesWritten;
    }
    // These sums arrive complete per playlist, so they are assigned, not added.
    for (const auto& [id, playlistBytes] : playlists)
        bytes[id] = playlistBytes;
    for (auto it = bytes.cbegin(); it != bytes.cend(); ++it)
        sizes.insert(it.key(), size(it.value()));
    const QString storage =
        finished == 0 ? QString{}
                      : QCoreApplication::translate("Library", "%1 · %2 on this computer").arg(tracksText(finished), size(total));
    // With 5 MB done and two favourites waiting the size wins; with nothing done and two waiting
    // the text says so; with nothing done and none waiting it is the formatted zero, also when all
    // have failed.
    const QString favorites = favoriteBytes > 0 || favoritesWaiting == 0
                                  ? size(favoriteBytes)
                                  : QCoreApplication::translate("Library", "Waiting to download");
    // One signal covers all four values, so it is sent when at least one differs and skipped when
    // a write changed nothing visible.
    if (sizes == m_sizes && statuses == m_statuses && storage == m_storageText && favorites == m_favoritesSizeText)
        return;
    m_sizes = std::move(sizes);
    m_statuses = std::move(statuses);
    m_storageText = storage;
    m_favoritesSizeText = favorites;
    emit sizesChanged();
}

bool DownloadsModel::hasRecords() const { return m_records && m_records->count() > 0; }

QString DownloadsModel::favoritesSubtitle() const
{
    return QCoreApplication::translate("Library", "Playlist · %1").arg(tracksText(m_favorites ? m_favorites->count() : 0));
}

void DownloadsModel::play()
{
    if (!m_appState)
        return;
    try {
        m_appState->playDownloads();
    } catch (const std::exception&) {
        // A failed read plays nothing; the operation logs it.
    }
}

void DownloadsModel::shuffle()
{
    if (!m_appState)
        return;
    try {
        m_appState->shuffleDownloads();
    } catch (const std::exception&) {
    }
}

void DownloadsModel::playTrack(int row)
{
    if (!m_appState || !m_tracks)
        return;
    if (const auto track = m_tracks->record(row))
        m_appState->play(std::vector<model::Track>{*track}, 0);
}

namespace {
// Shared by the three remove methods. The typed lambda each passes picks the matching
// removeDownload() overload, and a row without a record is ignored.
template <class Model, class Remove>
void removeRow(session::AppState* appState, const Model* rows, int row, Remove remove)
{
    if (!appState || !rows)
        return;
    const auto record = rows->record(row);
    if (!record)
        return;
    try {
        remove(*appState, *record);
    } catch (const std::exception&) {
        // The operation logs what failed; the row stays as the store has it.
    }
}
} // namespace

void DownloadsModel::removeArtist(int row)
{
    removeRow(m_appState.data(), m_artists.get(), row,
              [](session::AppState& app, const model::Artist& artist) { app.removeDownload(artist); });
}

void DownloadsModel::removeAlbum(int row)
{
    removeRow(m_appState.data(), m_albums.get(), row,
              [](session::AppState& app, const model::Album& album) { app.removeDownload(album); });
}

void DownloadsModel::removeTrack(int row)
{
    removeRow(m_appState.data(), m_tracks.get(), row,
              [](session::AppState& app, const model::Track& track) { app.removeDownload(track); });
}

shell::ActiveView DownloadsModel::favoritesDestination() const { return shell::ActiveView::of(shell::Destination::FavoriteTracks); }

} // namespace sorvel::library::downloads
