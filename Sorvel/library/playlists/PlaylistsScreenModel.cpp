#include "Sorvel/library/playlists/PlaylistsScreenModel.h"

#include "BlurhashImage/ArtworkSource.h"
#include "Sorvel/library/playlists/PlaylistsQueries.h"
#include "Sorvel/model/Settings.h"

namespace sorvel::library {

PlaylistsScreenModel::PlaylistsScreenModel(QObject* parent) : ScreenSources(parent) {}

PlaylistsScreenModel::~PlaylistsScreenModel() = default;

bool PlaylistsScreenModel::showEmpty() const { return settings() ? settings()->value(model::keys::showEmptyPlaylists) : true; }

QString PlaylistsScreenModel::toggleText() const { return showEmpty() ? tr("Hide empty playlists") : tr("Show empty playlists"); }

void PlaylistsScreenModel::toggleShowEmpty()
{
    if (settings())
        settings()->setValue(model::keys::showEmptyPlaylists, !showEmpty());
}

void PlaylistsScreenModel::followSettings(model::Settings& settings)
{
    keep(connect(&settings, &model::Settings::showEmptyPlaylistsChanged, this, &PlaylistsScreenModel::showEmptySettingChanged));
}

void PlaylistsScreenModel::showEmptySettingChanged()
{
    if (m_playlists)
        m_playlists->setRequest(playlistsRequest(showEmpty()));
    emit showEmptyChanged();
}

void PlaylistsScreenModel::rebuild()
{
    m_playlists.reset();
    if (model::PersistenceManager* store = persistence()) {
        const QHash<int, QByteArray> roles{{PlaylistIdRole, "playlistId"}, {NameRole, "name"},
                                           {SubtitleRole, "subtitle"},     {EntryCountRole, "entryCount"},
                                           {ArtworkRole, "artworkSource"}, {BlurhashRole, "blurhash"}};
        m_playlists = std::make_unique<CountedRecordModel<model::Playlist>>(
            *store, playlistsRequest(showEmpty()), [](const model::Playlist& p) { return playlistEntriesCountRequest(p.rowId); },
            roles,
            [](const model::Playlist& p, qint64 entries, int role) -> QVariant {
                switch (role) {
                case PlaylistIdRole: return p.id.value_or(QString{});
                case NameRole:
                case Qt::DisplayRole: return p.name.value_or(tr("Untitled playlist"));
                case SubtitleRole: return countText(entries, QT_TRANSLATE_N_NOOP("Counts", "%n track(s)"));
                case EntryCountRole: return entries;
                case ArtworkRole: return blurhashimage::artworkSource(p.id, p.primaryImageTag);
                case BlurhashRole: return p.primaryImageBlurhash.value_or(QString{});
                }
                return {};
            });
        connect(m_playlists.get(), &model::LiveQueryModel::countChanged, this, &PlaylistsScreenModel::countChanged);
    }
    emit playlistsChanged();
    emit countChanged();
    emit showEmptyChanged();
}

} // namespace sorvel::library
