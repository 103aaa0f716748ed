/*
 * Feeds two album grids, a collection's and the favourites', through a shared base. Each rebuild()
 * picks a request and hands it to showAlbums(), which swaps the live list and announces the new
 * list and state. The collection page keeps a second live list, of the collection's own row, to
 * tell a missing collection from an empty one and to take its title. For playing, it reads its
 * albums afresh and passes them to the app state, while the favourites page passes none.
 */
#include "Sorvel/library/collections/AlbumSetPageModel.h"

#include "Sorvel/library/albums/AlbumListModel.h"
#include "Sorvel/library/collections/CollectionsQueries.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/session/AppState.h"
#include "SorvelLog/Log.h"

#include <algorithm>
#include <random>

namespace sorvel::library {

namespace {

auto pageLog() { return log::logger("AlbumSetPage"); }

} // namespace

AlbumSetPageModel::~AlbumSetPageModel() = default;

// Without a list the state is Empty too, so a page with no store looks like one with no albums.
AlbumSetPageModel::State AlbumSetPageModel::state() const { return m_albums && m_albums->count() > 0 ? State::Albums : State::Empty; }

void AlbumSetPageModel::showAlbums(std::optional<model::FetchRequest> request)
{
    m_albums.reset();
    if (request && persistence()) {
        m_albums = makeAlbumListModel(*persistence(), std::move(*request));
        // The state is derived from the count, so every change of the count may turn Empty into
        // Albums or back.
        connect(m_albums.get(), &model::LiveQueryModel::countChanged, this, &AlbumSetPageModel::stateChanged);
    }
    emit albumsChanged();
    emit stateChanged();
}

// ---- A collection

CollectionPageModel::CollectionPageModel(QObject* parent) : AlbumSetPageModel(parent) {}

CollectionPageModel::~CollectionPageModel() = default;

void CollectionPageModel::setCollectionId(const QString& id)
{
    if (id == m_collectionId)
        return;
    m_collectionId = id;
    // Handlers of this signal still see the former collection's lists; those are replaced by the
    // rebuild after it.
    emit collectionIdChanged();
    rebuild();
}

void CollectionPageModel::rebuild()
{
    m_collection.reset();
    if (persistence() && !m_collectionId.isEmpty()) {
        // No roles and an empty mapper: this list serves only its count and record(0).
        m_collection = std::make_unique<model::RecordListModel<model::Collection>>(
            *persistence(), collectionRequest(m_collectionId), QHash<int, QByteArray>{},
            [](const model::Collection&, int) { return QVariant{}; });
        // A rename keeps the count: follow every re-read.
        connect(m_collection.get(), &model::LiveQueryModel::countChanged, this, &CollectionPageModel::stateChanged);
        connect(m_collection.get(), &model::LiveQueryModel::refreshed, this, &CollectionPageModel::stateChanged);
        // Comes after m_collection is set, because showAlbums() emits stateChanged and the
        // handlers' state() and title() read that list.
        showAlbums(collectionAlbumsRequest(m_collectionId));
    } else {
        showAlbums(std::nullopt);
    }
}

AlbumSetPageModel::State CollectionPageModel::state() const
{
    // Checked before the albums, so that a stored collection without albums is Empty and not
    // NotFound.
    if (!m_collection || m_collection->count() == 0)
        return State::NotFound;
    return AlbumSetPageModel::state();
}

QString CollectionPageModel::title() const
{
    if (state() != State::Albums)
        return {};
    const auto collection = m_collection->record(0);
    return collection && collection->name ? *collection->name : tr("Untitled collection");
}

std::vector<model::Album> CollectionPageModel::currentAlbums() const
{
    if (!persistence() || m_collectionId.isEmpty())
        return {};
    try {
        // Read from the store and not from the grid's list, with the same request, so the order
        // matches. A failed read gives an empty vector.
        return persistence()->store().reads().fetch<model::Album>(collectionAlbumsRequest(m_collectionId));
    } catch (const std::exception& e) {
        pageLog()->error("Could not read the collection's albums: {}", e.what());
        return {};
    }
}

void CollectionPageModel::play()
{
    if (auto* app = appState())
        app->play(currentAlbums());
}

void CollectionPageModel::shuffle()
{
    auto* app = appState();
    if (!app)
        return;
    auto albums = currentAlbums();
    // Only whole albums change places; the generator is seeded anew at each call.
    std::shuffle(albums.begin(), albums.end(), std::mt19937{std::random_device{}()});
    app->play(albums);
}

// ---- The favourite albums

FavoriteAlbumsPageModel::FavoriteAlbumsPageModel(QObject* parent) : AlbumSetPageModel(parent) {}

FavoriteAlbumsPageModel::~FavoriteAlbumsPageModel() = default;

QString FavoriteAlbumsPageModel::title() const { return tr("Favorite albums"); }

void FavoriteAlbumsPageModel::rebuild()
{
    if (!persistence()) {
        showAlbums(std::nullopt);
        return;
    }
    // The enabled libraries are those of now; the page is built again when they change.
    showAlbums(favoriteAlbumsRequest(model::SorvelQuery{persistence()->store()}));
}

void FavoriteAlbumsPageModel::play()
{
    if (auto* app = appState()) {
        try {
            // An exception ends here as a log line and does not leave a method that QML can
            // invoke.
            app->playFavoriteAlbums();
        } catch (const std::exception& e) {
            pageLog()->warn("playFavoriteAlbums failed: {}", e.what());
        }
    }
}

void FavoriteAlbumsPageModel::shuffle()
{
    if (auto* app = appState()) {
        try {
            app->shuffleFavoriteAlbums();
        } catch (const std::exception& e) {
            pageLog()->warn("shuffleFavoriteAlbums failed: {}", e.what());
        }
    }
}

} // namespace sorvel::library
