/*
 * Turns the playback history into the cards of recently played sources, and opens, plays or
 * shuffles the source behind a card. The base class asks for windows of rows; each is read from
 * the store in one go and kept as ready-made cards, so showing a cell does no database work. A
 * card carries only ids and texts, so playing looks the item up again and passes the fresh record
 * to the app state. Without an app state the list and its destinations still work, but play and
 * shuffle do nothing.
 */
#include "Sorvel/library/home/ContinueListeningModel.h"

#include "BlurhashImage/ArtworkSource.h"
#include "Sorvel/library/LibraryText.h"
#include "Sorvel/library/home/HomeQueries.h"
#include "Sorvel/session/AppState.h"

#include <QCoreApplication>
#include <QHash>

namespace sorvel::library::home {

using model::Entity;
using model::FetchRequest;
using model::PlaybackHistory;

// These strings also form the prefix of KeyRole, so they must stay distinct per kind. The switch
// has no default, so the final return only serves a value outside the enum.
QString HistoryCard::kindName() const
{
    switch (kind) {
    case Kind::Genre: return QStringLiteral("genre");
    case Kind::Playlist: return QStringLiteral("playlist");
    case Kind::Album: return QStringLiteral("album");
    case Kind::Artist: return QStringLiteral("artist");
    case Kind::Favorites: return QStringLiteral("favorites");
    case Kind::Downloads: return QStringLiteral("downloads");
    }
    return {};
}

namespace {

/// The rows of `entity` whose pk is one of `pks`, by pk.
template <class T>
QHash<qint64, T> byPk(model::Store& store, Entity entity, const QStringList& pks)
{
    QHash<qint64, T> found;
    if (pks.isEmpty())
        return found;
    for (T& row : store.reads().fetch<T>(model::requests::rowsWithPks(entity, pks)))
        found.insert(row.rowId, std::move(row));
    return found;
}

} // namespace

ContinueListeningModel::ContinueListeningModel(model::PersistenceManager& persistence, session::AppState* appState, QObject* parent)
    : LiveQueryModel(persistence, continueListening(), parent)
    , m_appState(appState)
{
    // Started here and not in the base constructor, where a virtual call would not reach this
    // class's readWindow().
    load();
}

// Jobs may still be calling this class's readWindow(); they must end before this part of the
// object is gone, as the base destructor would be too late.
ContinueListeningModel::~ContinueListeningModel() { waitForJobs(); }

QHash<int, QByteArray> ContinueListeningModel::roleNames() const
{
    return {{KindRole, "kind"},       {ItemIdRole, "itemId"},     {TitleRole, "title"},
            {ArtworkRole, "artwork"}, {BlurhashRole, "blurhash"}, {KeyRole, "key"}};
}

// Works in two passes: the first collects the source ids by kind, the second builds cards from
// rows fetched per kind. History rows for albums 7 and 9 and playlist 3 give one album query for
// both and one playlist query, where a lookup per row would take three.
std::shared_ptr<const model::LiveQueryModel::Window> ContinueListeningModel::readWindow(model::Store& store,
                                                                                        const FetchRequest& request) const
{
    const auto history = store.reads().fetch<PlaybackHistory>(request);
    QStringList albums, artists, playlists, genres;
    for (const auto& row : history) {
        if (!row.sourceRowId)
            continue;
        const QString pk = QString::number(*row.sourceRowId);
        switch (row.kind) {
        case PlaybackHistory::Kind::Album: albums << pk; break;
        case PlaybackHistory::Kind::Artist: artists << pk; break;
        case PlaybackHistory::Kind::Playlist: playlists << pk; break;
        case PlaybackHistory::Kind::Genre: genres << pk; break;
        default: break;
        }
    }
    const auto albumRows = byPk<model::Album>(store, Entity::Album, albums);
    const auto artistRows = byPk<model::Artist>(store, Entity::Artist, artists);
    const auto playlistRows = byPk<model::Playlist>(store, Entity::Playlist, playlists);
    const auto genreRows = byPk<model::Genre>(store, Entity::Genre, genres);

    // Gets exactly one slot per history row, in the same order, empty ones included: windowData()
    // and card() find a card by its offset, and leaving a slot out would shift the rows after it.
    auto window = std::make_shared<Cards>();
    for (const auto& row : history) {
        std::optional<HistoryCard> card;
        // Rows without a source id were not collected above; 0 merely lets the lookup run and is
        // not used by the Favorite and Download cases.
        const qint64 source = row.sourceRowId.value_or(0);
        switch (row.kind) {
        case PlaybackHistory::Kind::Album:
            // An album without an id gets no card, since the id is what destination(), run() and
            // the artwork need. The artist id is kept for destination() alone.
            if (const auto it = albumRows.find(source); it != albumRows.end() && it->id) {
                card = HistoryCard{HistoryCard::Kind::Album,
                                   *it->id,
                                   it->name.value_or(QCoreApplication::translate("Library", "Untitled album")),
                                   blurhashimage::artworkSource(it->id, it->primaryImageTag),
                                   it->primaryImageBlurhash.value_or(QString{}),
                                   it->artistId};
            }
            break;
        case PlaybackHistory::Kind::Artist:
            if (const auto it = artistRows.find(source); it != artistRows.end() && it->id) {
                card = HistoryCard{HistoryCard::Kind::Artist,
                                   *it->id,
                                   it->name.value_or(QCoreApplication::translate("Library", "Untitled artist")),
                                   blurhashimage::artworkSource(it->id, it->primaryImageTag),
                                   it->primaryImageBlurhash.value_or(QString{}),
                                   std::nullopt};
            }
            break;
        case PlaybackHistory::Kind::Playlist:
            if (const auto it = playlistRows.find(source); it != playlistRows.end() && it->id) {
                card = HistoryCard{HistoryCard::Kind::Playlist,
                                   *it->id,
                                   it->name.value_or(QCoreApplication::translate("Library", "Untitled playlist")),
                                   blurhashimage::artworkSource(it->id, it->primaryImageTag),
                                   it->primaryImageBlurhash.value_or(QString{}),
                                   std::nullopt};
            }
            break;
        case PlaybackHistory::Kind::Genre:
            // Genres are addressed by name: the stored spelling becomes the id that run() and
            // destination() pass on, and only the title is capitalised. A genre without a name
            // still gets a card, with an empty id.
            if (const auto it = genreRows.find(source); it != genreRows.end()) {
                card = HistoryCard{HistoryCard::Kind::Genre,
                                   it->name.value_or(QString{}),
                                   it->name ? capitalizeWords(*it->name) : QCoreApplication::translate("Library", "Untitled"),
                                   {},
                                   {},
                                   std::nullopt};
            }
            break;
        case PlaybackHistory::Kind::Favorite:
            card = HistoryCard{HistoryCard::Kind::Favorites,
                               QStringLiteral("favorites"),
                               QCoreApplication::translate("Library", "Favorites"),
                               {},
                               {},
                               std::nullopt};
            break;
        case PlaybackHistory::Kind::Download:
            card = HistoryCard{HistoryCard::Kind::Downloads,
                               QStringLiteral("downloads"),
                               QCoreApplication::translate("Library", "Downloads"),
                               {},
                               {},
                               std::nullopt};
            break;
        case PlaybackHistory::Kind::None: break;
        }
        // A source deleted between the walk and this read leaves its row without a card.
        window->rows.push_back(std::move(card));
    }
    return window;
}

QVariant ContinueListeningModel::windowData(const Window& window, int offsetInWindow, int role) const
{
    // The cast holds because readWindow() makes no other window type than Cards. An empty slot
    // gives an invalid variant, like an offset past the end.
    const auto& rows = static_cast<const Cards&>(window).rows;
    if (offsetInWindow >= int(rows.size()) || !rows[std::size_t(offsetInWindow)])
        return {};
    const HistoryCard& card = *rows[std::size_t(offsetInWindow)];
    switch (role) {
    case KindRole: return card.kindName();
    case ItemIdRole: return card.id;
    case TitleRole: return card.title;
    case ArtworkRole: return card.artwork;
    case BlurhashRole: return card.blurhash;
    // The kind prefix keeps an album and a playlist with the same id apart, as in album:42 and
    // playlist:42.
    case KeyRole: return card.kindName() + QLatin1Char(':') + card.id;
    default: return {};
    }
}

// Returns a copy, so the caller can go on using it after the window is replaced. A row with no
// window, or an empty slot, gives nullopt.
std::optional<HistoryCard> ContinueListeningModel::card(int row) const
{
    const auto [found, offset] = locate(row);
    const auto* window = static_cast<const Cards*>(found);
    if (!window || offset >= int(window->rows.size()))
        return std::nullopt;
    return window->rows[std::size_t(offset)];
}

shell::ActiveView ContinueListeningModel::destination(int row) const
{
    const auto found = card(row);
    if (!found)
        return {};
    switch (found->kind) {
    case HistoryCard::Kind::Album: return shell::ActiveView::album(found->artistId, found->id, std::nullopt);
    case HistoryCard::Kind::Artist: return shell::ActiveView::artist(found->id);
    case HistoryCard::Kind::Playlist: return shell::ActiveView::playlist(found->id);
    case HistoryCard::Kind::Genre: return shell::ActiveView::genre(found->id);
    case HistoryCard::Kind::Favorites: return shell::ActiveView::of(shell::Destination::FavoriteTracks);
    case HistoryCard::Kind::Downloads: return shell::ActiveView::of(shell::Destination::Downloads);
    }
    return {};
}

void ContinueListeningModel::play(int row) { run(row, false); }
void ContinueListeningModel::shuffle(int row) { run(row, true); }

// The card may be older than the store, so each item is read again by id and plays nothing if it
// has gone meanwhile.
void ContinueListeningModel::run(int row, bool shuffled)
{
    const auto found = card(row);
    if (!found || !m_appState)
        return;
    session::AppState& app = *m_appState;
    model::Store& store = app.persistence().store();
    try {
        switch (found->kind) {
        case HistoryCard::Kind::Album:
            // Both arms of the conditional must have one type; void() discards results that differ
            // between play and shuffle.
            if (const auto album = store.reads().album(found->id))
                shuffled ? void(app.shuffle(*album)) : void(app.play(*album, 0));
            break;
        case HistoryCard::Kind::Artist:
            if (const auto artist = store.reads().artist(found->id))
                shuffled ? void(app.shuffle(*artist)) : void(app.play(*artist));
            break;
        case HistoryCard::Kind::Playlist:
            if (const auto playlist = store.reads().playlist(found->id))
                shuffled ? void(app.shuffle(*playlist)) : void(app.play(*playlist, 0));
            break;
        case HistoryCard::Kind::Genre:
            if (const auto genre = store.reads().genre(found->id))
                shuffled ? app.shuffle(*genre) : app.play(*genre);
            break;
        case HistoryCard::Kind::Favorites: shuffled ? void(app.shuffleFavorites()) : app.playFavorites(); break;
        case HistoryCard::Kind::Downloads: shuffled ? void(app.shuffleDownloads()) : app.playDownloads(); break;
        }
    } catch (const std::exception&) {
        // A failed read plays nothing; the operations log their own failures.
    }
}

} // namespace sorvel::library::home
