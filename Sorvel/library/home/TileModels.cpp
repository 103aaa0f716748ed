/*
 * Turns album, playlist, artist and track records into the values that tiles and rows display.
 * Three of the models hand RecordListModel a function from record and role to value. The playlist
 * model reads its own windows instead, because a tile may need a cover mosaic and an entry count
 * that come from further queries. All of that reading happens in readWindow, so windowData only
 * looks up what is already in memory. The `destination` methods give an empty view for a row
 * without a record or a server id.
 */
#include "Sorvel/library/home/TileModels.h"

#include "BlurhashImage/ArtworkSource.h"
#include "Sorvel/model/LibraryRequests.h"
#include "Sorvel/model/MosaicQueries.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/tracks/MosaicSources.h"

#include <QCoreApplication>

namespace sorvel::library::home {

using model::Album;
using model::Artist;
using model::Playlist;
using model::Track;

// One table for several models, so a delegate can be shared between them; a role that a model does
// not supply comes back as an invalid QVariant, which QML sees as undefined.
QHash<int, QByteArray> tileRoleNames()
{
    return {{ItemIdRole, "itemId"},     {TitleRole, "title"},       {SubtitleRole, "subtitle"}, {ArtworkRole, "artwork"},
            {BlurhashRole, "blurhash"}, {ArtistIdRole, "artistId"}, {DurationRole, "duration"}, {FavoriteRole, "favorite"},
            {IgnoredRole, "ignored"},   {SecondsRole, "seconds"},   {CoversRole, "covers"}};
}

// Qt replaces %n with the count and uses it to choose the plural form. With no translation loaded
// the source text shows as written, such as "3 track(s)".
QString tracksText(qint64 count) { return QCoreApplication::translate("Library", "%n track(s)", nullptr, int(count)); }

namespace {

QString albumTitle(const Album& album) { return album.name.value_or(QCoreApplication::translate("Library", "Untitled album")); }

QString playlistTitle(const Playlist& playlist)
{
    return playlist.name.value_or(QCoreApplication::translate("Library", "Untitled playlist"));
}

QString durationText(qint64 seconds)
{
    // 3725 seconds give 1, 2 and 5, shown as "1:02:05"; 245 seconds give "4:05". The leading field
    // is not padded, and the hours are left out when zero.
    const qint64 h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
    return h > 0 ? QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'))
                 : QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

// Missing text becomes an empty string and not an invalid value, so a QML string property can take
// it as it is.
QVariant text(const model::OptText& value) { return value ? QVariant{*value} : QVariant{QString{}}; }

} // namespace

// `subtitle` is captured by value because the function is kept and called long after this
// constructor has returned.
AlbumTileModel::AlbumTileModel(model::PersistenceManager& persistence, model::FetchRequest request, Subtitle subtitle, QObject* parent)
    : RecordListModel(
        persistence, std::move(request), tileRoleNames(),
        [subtitle](const Album& album, int role) -> QVariant {
            switch (role) {
            case ItemIdRole: return text(album.id);
            case TitleRole: return albumTitle(album);
            case SubtitleRole:
                return subtitle == Subtitle::Artist ? album.artistName()
                                                    : QCoreApplication::translate("Library", "Album · %1").arg(album.artistName());
            case ArtworkRole: return blurhashimage::artworkSource(album.id, album.primaryImageTag);
            case BlurhashRole: return text(album.primaryImageBlurhash);
            // Unlike the texts, a missing artist stays an invalid value, so it can be told from an
            // empty id.
            case ArtistIdRole: return album.artistId ? QVariant{*album.artistId} : QVariant{};
            default: return {};
            }
        },
        parent)
{
}

shell::ActiveView AlbumTileModel::destination(int row) const
{
    const auto album = record(row);
    if (!album || !album->id)
        return {};
    return shell::ActiveView::album(album->artistId, *album->id, std::nullopt);
}

PlaylistTileModel::PlaylistTileModel(model::PersistenceManager& persistence, model::FetchRequest request, Subtitle subtitle,
                                     QObject* parent)
    : LiveQueryModel(persistence, std::move(request), parent)
    , m_subtitle(subtitle)
{
    // Called in this body because a virtual call made from the base constructor would not reach
    // this class's readWindow, and `m_subtitle` would not be set yet.
    load();
}

// Waits while this class's overrides and `m_subtitle` still exist, since a read in progress may be
// using them; the base destructor would be too late.
PlaylistTileModel::~PlaylistTileModel() { waitForJobs(); }

std::shared_ptr<const model::LiveQueryModel::Window> PlaylistTileModel::readWindow(model::Store& store,
                                                                                   const model::FetchRequest& request) const
{
    // `rows`, `covers` and `entries` are matched by index, so whatever fills one has to keep the
    // order of `rows`.
    auto window = std::make_shared<Counted>();
    window->rows = store.reads().fetch<Playlist>(request);
    // A playlist with its own image still gets an empty list, which spares the mosaic query but
    // keeps the indexes in step; windowData reads `covers` without a check of its own.
    for (const Playlist& playlist : window->rows)
        window->covers.push_back(playlist.primaryImageTag
                                     ? QVariantList{}
                                     : tracks::mosaicSources(model::MosaicCoversQuery::ofPlaylist(store, playlist.rowId)));
    // This costs one count query for each playlist, so it is done only for the subtitle that shows
    // the number. Otherwise `entries` stays empty.
    if (m_subtitle == Subtitle::KindAndCount) {
        for (const Playlist& playlist : window->rows) {
            window->entries.push_back(store.reads().count(model::requests::playlistEntriesCountRequest(playlist.rowId)));
        }
    }
    return window;
}

QVariant PlaylistTileModel::windowData(const Window& window, int offsetInWindow, int role) const
{
    // The cast holds because this model's readWindow makes no other kind of window.
    const auto& counted = static_cast<const Counted&>(window);
    // A window can hold fewer rows than were asked for.
    if (offsetInWindow >= int(counted.rows.size()))
        return {};
    const Playlist& playlist = counted.rows[std::size_t(offsetInWindow)];
    switch (role) {
    case ItemIdRole: return text(playlist.id);
    case TitleRole: return playlistTitle(playlist);
    case SubtitleRole:
        if (m_subtitle == Subtitle::None || std::size_t(offsetInWindow) >= counted.entries.size())
            return QString{};
        return QCoreApplication::translate("Library", "Playlist · %1").arg(tracksText(counted.entries[std::size_t(offsetInWindow)]));
    case ArtworkRole: return blurhashimage::artworkSource(playlist.id, playlist.primaryImageTag);
    case BlurhashRole: return text(playlist.primaryImageBlurhash);
    case CoversRole: return counted.covers[std::size_t(offsetInWindow)];
    default: return {};
    }
}

std::optional<Playlist> PlaylistTileModel::record(int row) const
{
    // A null window stays null through the cast and is tested before its rows are touched. The
    // playlist is returned as a copy, so it stays valid when the window is replaced.
    const auto [found, offset] = locate(row);
    const auto* window = static_cast<const Counted*>(found);
    if (!window || offset >= int(window->rows.size()))
        return std::nullopt;
    return window->rows[std::size_t(offset)];
}

shell::ActiveView PlaylistTileModel::destination(int row) const
{
    const auto playlist = record(row);
    if (!playlist || !playlist->id)
        return {};
    return shell::ActiveView::playlist(*playlist->id);
}

// Artists have no second line of their own, so the subtitle is the same translated word on every
// row.
ArtistRowModel::ArtistRowModel(model::PersistenceManager& persistence, model::FetchRequest request, QObject* parent)
    : RecordListModel(
        persistence, std::move(request), tileRoleNames(),
        [](const Artist& artist, int role) -> QVariant {
            switch (role) {
            case ItemIdRole: return text(artist.id);
            case TitleRole: return artist.name.value_or(QCoreApplication::translate("Library", "Untitled artist"));
            case SubtitleRole: return QCoreApplication::translate("Library", "Artist");
            case ArtworkRole: return blurhashimage::artworkSource(artist.id, artist.primaryImageTag);
            case BlurhashRole: return text(artist.primaryImageBlurhash);
            default: return {};
            }
        },
        parent)
{
}

shell::ActiveView ArtistRowModel::destination(int row) const
{
    const auto artist = record(row);
    if (!artist || !artist->id)
        return {};
    return shell::ActiveView::artist(*artist->id);
}

TrackRowModel::TrackRowModel(model::PersistenceManager& persistence, model::FetchRequest request, QObject* parent)
    : RecordListModel(
        persistence, std::move(request), tileRoleNames(),
        [](const Track& track, int role) -> QVariant {
            switch (role) {
            case ItemIdRole: return text(track.id);
            case TitleRole: return track.displayName();
            case SubtitleRole: return track.artistsText();
            // The id and the tag both come from the track's image accessors, because the picture
            // may belong to an item other than the track itself.
            case ArtworkRole: return blurhashimage::artworkSource(track.imageItemId(), track.imageTag());
            case BlurhashRole: return text(track.imageBlurhash());
            // The length is given twice: here as text to show, and under SecondsRole as the plain
            // number.
            case DurationRole: return durationText(track.durationInSeconds);
            case FavoriteRole: return track.isFavorite;
            case IgnoredRole: return track.isIgnored;
            case SecondsRole: return track.durationInSeconds;
            default: return {};
            }
        },
        parent)
{
}

} // namespace sorvel::library::home
