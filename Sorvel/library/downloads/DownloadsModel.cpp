#include "Sorvel/library/downloads/DownloadsModel.h"

#include "Sorvel/library/home/HomeQueries.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/session/AppState.h"

#include <QCoreApplication>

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
    m_persistence = &persistence;
    m_settings = &settings;
    if (m_appState)
        m_playing = m_appState->playback().followPlaying(this, [this](const QString& id, bool on) {
            if (m_mark.update(id, on))
                emit currentTrackChanged();
        });
    const QStringList ids = model::SorvelQuery{persistence.store()}.libraryIds();
    model::FetchRequest records = downloadRecords();
    records.limit = 1;
    m_records = counter<model::TrackDownload>(persistence, std::move(records));
    m_favorites = counter<model::Track>(persistence, favoriteTracks(ids));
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
    emit built();
    emit hasRecordsChanged();
    emit showFavoritesChanged();
    emit favoritesSubtitleChanged();
}

void DownloadsModel::rescope()
{
    const QStringList ids = model::SorvelQuery{m_persistence->store()}.libraryIds();
    m_favorites->setRequest(favoriteTracks(ids));
    m_artists->setRequest(markedArtists(ids));
    m_albums->setRequest(markedAlbums(ids));
    m_tracks->setRequest(markedTracks(ids));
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

shell::ActiveView DownloadsModel::favoritesDestination() const { return shell::ActiveView::of(shell::Destination::FavoriteTracks); }

} // namespace sorvel::library::downloads
