#include "Sorvel/library/collections/CollectionsScreenModel.h"

#include "Sorvel/library/collections/CollectionsQueries.h"
#include "Sorvel/model/Settings.h"

namespace sorvel::library {

CollectionsScreenModel::CollectionsScreenModel(QObject* parent) : ScreenSources(parent) {}

CollectionsScreenModel::~CollectionsScreenModel() = default;

bool CollectionsScreenModel::showEmpty() const { return settings() ? settings()->value(model::keys::showEmptyCollections) : false; }

QString CollectionsScreenModel::toggleText() const
{
    return showEmpty() ? tr("Hide empty collections") : tr("Show empty collections");
}

int CollectionsScreenModel::favoriteAlbumCount() const { return m_favorites ? m_favorites->count() : 0; }

QString CollectionsScreenModel::favoriteSubtitle() const
{
    return countText(favoriteAlbumCount(), QT_TRANSLATE_N_NOOP("Counts", "%n album(s)"));
}

bool CollectionsScreenModel::isEmpty() const { return favoriteAlbumCount() == 0 && (!m_collections || m_collections->count() == 0); }

void CollectionsScreenModel::toggleShowEmpty()
{
    if (settings())
        settings()->setValue(model::keys::showEmptyCollections, !showEmpty());
}

void CollectionsScreenModel::followSettings(model::Settings& settings)
{
    keep(connect(&settings, &model::Settings::showEmptyCollectionsChanged, this, &CollectionsScreenModel::showEmptySettingChanged));
}

void CollectionsScreenModel::showEmptySettingChanged()
{
    if (m_collections)
        m_collections->setRequest(collectionsRequest(showEmpty()));
    emit showEmptyChanged();
}

void CollectionsScreenModel::rebuild()
{
    m_collections.reset();
    m_favorites.reset();
    if (model::PersistenceManager* store = persistence()) {
        const QHash<int, QByteArray> roles{
            {CollectionIdRole, "collectionId"}, {NameRole, "name"}, {SubtitleRole, "subtitle"}, {AlbumCountRole, "albumCount"}};
        m_collections = std::make_unique<CountedRecordModel<model::Collection>>(
            *store, collectionsRequest(showEmpty()), [](const model::Collection& c) { return collectionLinksRequest(c.rowId); }, roles,
            [](const model::Collection& c, qint64 albums, int role) -> QVariant {
                switch (role) {
                case CollectionIdRole: return c.id.value_or(QString{});
                case NameRole:
                case Qt::DisplayRole: return c.name.value_or(tr("Untitled collection"));
                case SubtitleRole: return countText(albums, QT_TRANSLATE_N_NOOP("Counts", "%n album(s)"));
                case AlbumCountRole: return albums;
                }
                return {};
            });
        m_favorites = std::make_unique<model::RecordListModel<model::Album>>(
            *store, favoriteAlbumsCountRequest(), QHash<int, QByteArray>{}, [](const model::Album&, int) { return QVariant{}; });
        connect(m_collections.get(), &model::LiveQueryModel::countChanged, this, &CollectionsScreenModel::countsChanged);
        connect(m_favorites.get(), &model::LiveQueryModel::countChanged, this, &CollectionsScreenModel::countsChanged);
    }
    emit collectionsChanged();
    emit countsChanged();
    emit showEmptyChanged();
}

} // namespace sorvel::library
