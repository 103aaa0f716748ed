/*
 * Builds the artist and genre lists by pairing a fetch request with a role table and a function
 * that maps a record to a role's value, and implements the top songs list, which needs more than a
 * track row holds. TopSongsModel reads the tracks and their albums' years together in readWindow;
 * windowData then answers each role from that finished window without going back to the store.
 */
#include "Sorvel/library/LibraryRows.h"

#include "BlurhashImage/ArtworkSource.h"
#include "Sorvel/library/LibraryText.h"
#include "Sorvel/library/artists/ArtistQueries.h"
#include "Sorvel/model/Store.h"

#include <QCoreApplication>
#include <QHash>

namespace sorvel::library {

using model::Artist;
using model::Genre;
using model::Track;

namespace {
// The context lupdate gives tr() calls in a namespace-level function.
QString tr(const char* text) { return QCoreApplication::translate("sorvel::library", text); }
} // namespace

QString artistDisplayName(const Artist& artist) { return artist.name.value_or(tr("Untitled artist")); }

std::unique_ptr<ArtistListModel> makeArtistList(model::PersistenceManager& persistence, model::FetchRequest request, QObject* parent)
{
    QHash<int, QByteArray> roles{
        {ArtistIdRole, "artistId"}, {ArtistNameRole, "name"}, {ArtistArtworkRole, "artwork"}, {ArtistBlurhashRole, "blurhash"}};
    auto map = [](const Artist& artist, int role) -> QVariant {
        switch (role) {
        case ArtistIdRole: return artist.id.value_or(QString{});
        case ArtistNameRole: return artistDisplayName(artist);
        case ArtistArtworkRole: return blurhashimage::artworkSource(artist.id, artist.primaryImageTag);
        case ArtistBlurhashRole: return artist.primaryImageBlurhash.value_or(QString{});
        }
        // Reached for roles outside the table, such as Qt::DisplayRole; an invalid QVariant tells
        // the view there is no value.
        return {};
    };
    return std::make_unique<ArtistListModel>(persistence, std::move(request), roles, map, parent);
}

std::unique_ptr<GenreListModel> makeGenreList(model::PersistenceManager& persistence, model::FetchRequest request, QObject* parent)
{
    QHash<int, QByteArray> roles{{GenreNameRole, "name"}, {GenreTitleRole, "title"}};
    auto map = [](const Genre& genre, int role) -> QVariant {
        switch (role) {
        // The name stays as stored and the title is for show: "hip-hop" gives "hip-hop" here and
        // "Hip-Hop" below. Without a name, this role is empty and the title reads "Untitled".
        case GenreNameRole: return genre.name.value_or(QString{});
        case GenreTitleRole: return genre.name ? capitalizeWords(*genre.name) : tr("Untitled");
        }
        return {};
    };
    return std::make_unique<GenreListModel>(persistence, std::move(request), roles, map, parent);
}

// ---- Top songs

struct TopSongsModel::Rows : Window {
    // The two vectors run in parallel: years[n] belongs to rows[n], so both must be filled to the
    // same length.
    std::vector<Track> rows;
    std::vector<qint64> years; // each row's album year, 0 when unknown
};

TopSongsModel::TopSongsModel(model::PersistenceManager& persistence, model::FetchRequest request, QObject* parent)
    : LiveQueryModel(persistence, std::move(request), parent)
{
    // Started from this constructor because a virtual call made while the base is being built
    // would not reach this class's readWindow.
    load();
}

// The wait has to happen here: once destruction moves on to the base, this class's readWindow is
// no longer there for a running job.
TopSongsModel::~TopSongsModel() { waitForJobs(); }

QHash<int, QByteArray> TopSongsModel::roleNames() const
{
    return {{TrackIdRole, "trackId"}, {TitleRole, "title"},       {SubtitleRole, "subtitle"},
            {ArtworkRole, "artwork"}, {BlurhashRole, "blurhash"}, {LastInColumnRole, "lastInColumn"}};
}

QString TopSongsModel::subtitle(const Track& track, qint64 releaseYear)
{
    // The year is added only when both album and year are known: an album "Harbour" with 1998
    // gives "Harbour · 1998", and with 0 just "Harbour".
    QString album = track.albumName();
    if (!track.album || releaseYear == 0)
        return album;
    //: Album release year for a track
    return album + QCoreApplication::translate("LibraryRows", " · %1").arg(QString::number(releaseYear));
}

std::shared_ptr<const model::LiveQueryModel::Window> TopSongsModel::readWindow(model::Store& store,
                                                                               const model::FetchRequest& request) const
{
    auto window = std::make_shared<Rows>();
    window->rows = store.reads().fetch<Track>(request);
    // The ids are gathered first so that the albums are read in one call rather than one per
    // track. Tracks of the same album repeat its id here; the hash below keeps one year for it.
    // With no ids the second read is skipped.
    QStringList albumIds;
    for (const auto& track : window->rows)
        if (track.album && track.album->id)
            albumIds << *track.album->id;
    QHash<QString, qint64> years;
    if (!albumIds.isEmpty())
        for (const auto& album : store.reads().albums(albumIds))
            if (album.id)
                years.insert(*album.id, album.releaseYear_);
    // Walks the rows again in order, so that a track without an album, or whose album was not
    // found, still gets its 0 and the indexes stay aligned.
    for (const auto& track : window->rows)
        window->years.push_back(track.album && track.album->id ? years.value(*track.album->id) : 0);
    return window;
}

QVariant TopSongsModel::windowData(const Window& base, int offset, int role) const
{
    // The cast relies on readWindow creating its windows as Rows; both must change together.
    const auto& window = static_cast<const Rows&>(base);
    if (offset < 0 || std::size_t(offset) >= window.rows.size())
        return {};
    const Track& track = window.rows[std::size_t(offset)];
    switch (role) {
    case TrackIdRole: return track.id.value_or(QString{});
    case TitleRole: return track.displayName();
    case SubtitleRole: return subtitle(track, window.years[std::size_t(offset)]);
    case ArtworkRole: return blurhashimage::artworkSource(track.imageItemId(), track.imageTag());
    case BlurhashRole: return track.imageBlurhash().value_or(QString{});
    case LastInColumnRole: {
        // The window holds the whole list (it is never longer than one window).
        const int row = offset;
        // The last row ends its column even if the column isn't full. If kTopSongsRows were 4, a
        // list of six would mark row 3, since 3 % 4 is 3, and row 5 as the final one.
        return row % kTopSongsRows == kTopSongsRows - 1 || row == rowCount() - 1;
    }
    }
    return {};
}

std::optional<Track> TopSongsModel::track(int row) const
{
    // A null window or an offset past its end both lead to nullopt, so callers must be ready to
    // get no track.
    const auto [found, offset] = locate(row);
    const auto* window = static_cast<const Rows*>(found);
    if (!window || offset < 0 || std::size_t(offset) >= window->rows.size())
        return std::nullopt;
    return window->rows[std::size_t(offset)];
}

} // namespace sorvel::library
