/*
 * Feeds the playlists list with rows that pair each playlist with its count, length and covers,
 * and keeps the list in step with the setting for empty playlists. rebuild() creates the list
 * model for the current persistence. A toggle only writes the setting; the setting's change signal
 * then swaps the request, so a change made elsewhere takes the same path.
 */
#include "Sorvel/library/playlists/PlaylistsScreenModel.h"

#include "BlurhashImage/ArtworkSource.h"
#include "Sorvel/library/LibraryText.h"
#include "Sorvel/library/playlists/PlaylistsQueries.h"
#include "Sorvel/model/MosaicQueries.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/tracks/MosaicSources.h"

namespace sorvel::library {

RowFacts playlistFacts(model::Store& store, const model::Playlist& playlist)
{
    RowFacts facts;
    // The count of the entries as stored: a track standing twice counts twice, a missing one too.
    facts.count = store.reads().count(playlistEntriesCountRequest(playlist.rowId));
    facts.seconds = model::ListTotalsQuery::ofPlaylist(store, playlist.rowId).seconds;
    // A playlist with a picture of its own needs no mosaic.
    if (!playlist.primaryImageTag)
        facts.covers = tracks::mosaicSources(model::MosaicCoversQuery::ofPlaylist(store, playlist.rowId));
    return facts;
}

PlaylistsScreenModel::PlaylistsScreenModel(QObject* parent) : ScreenSources(parent) {}

PlaylistsScreenModel::~PlaylistsScreenModel() = default;

// Without settings the empty playlists are shown.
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
    // The request changes on the existing model, so the pointer held by the view stays valid and
    // playlistsChanged is not needed.
    if (m_playlists)
        m_playlists->setRequest(playlistsRequest(showEmpty()));
    // Also refreshes the toggle's text, which shares this signal.
    emit showEmptyChanged();
}

void PlaylistsScreenModel::rebuild()
{
    // The old model goes before a new one is made; without persistence the pointer stays null and
    // isEmpty() reports true.
    m_playlists.reset();
    if (model::PersistenceManager* store = persistence()) {
        const QHash<int, QByteArray> roles{
            {PlaylistIdRole, "playlistId"}, {NameRole, "name"},         {SubtitleRole, "subtitle"}, {EntryCountRole, "entryCount"},
            {ArtworkRole, "artworkSource"}, {BlurhashRole, "blurhash"}, {CoversRole, "covers"},     {DurationRole, "duration"}};
        m_playlists = std::make_unique<CountedRecordModel<model::Playlist>>(
            *store, playlistsRequest(showEmpty()), &playlistFacts, roles,
            [](const model::Playlist& p, const RowFacts& facts, int role) -> QVariant {
                switch (role) {
                case PlaylistIdRole: return p.id.value_or(QString{});
                case NameRole:
                // Qt::DisplayRole gives the same text as NameRole, so generic views and lookups by
                // display text work too.
                case Qt::DisplayRole: return p.name.value_or(tr("Untitled playlist"));
                case SubtitleRole: return countText(facts.count, QT_TRANSLATE_N_NOOP("Counts", "%n track(s)"));
                case EntryCountRole: return facts.count;
                case ArtworkRole: return p.primaryImageTag ? blurhashimage::artworkSource(p.id, p.primaryImageTag) : QUrl{};
                case BlurhashRole: return p.primaryImageBlurhash.value_or(QString{});
                case CoversRole: return facts.covers;
                // A playlist without entries shows no duration instead of a zero length; one with
                // entries always goes through durationText, even at 0 seconds.
                case DurationRole: return facts.count > 0 ? durationText(facts.seconds) : QString{};
                }
                return {};
            });
        connect(m_playlists.get(), &model::LiveQueryModel::countChanged, this, &PlaylistsScreenModel::countChanged);
    }
    // All three are sent whether or not a model was made: the list pointer, the empty state and
    // the setting may each have changed with the sources.
    emit playlistsChanged();
    emit countChanged();
    emit showEmptyChanged();
}

} // namespace sorvel::library
