/*
 * Keeps two live lists, the collections with facts per row and the favourite albums, and derives
 * the screen's counts, texts and empty state from them. rebuild() makes both from the current
 * store and passes their count changes on as countsChanged. The switch for empty collections takes
 * a detour: toggleShowEmpty() only writes the setting, and the setting's signal, connected in
 * followSettings(), then changes the list's request.
 */
#include "Sorvel/library/collections/CollectionsScreenModel.h"

#include "Sorvel/library/LibraryText.h"
#include "Sorvel/library/collections/CollectionsQueries.h"
#include "Sorvel/library/playlists/PlaylistsScreenModel.h"
#include "Sorvel/model/MosaicQueries.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/tracks/MosaicSources.h"

namespace sorvel::library {

CollectionsScreenModel::CollectionsScreenModel(QObject* parent) : ScreenSources(parent) {}

CollectionsScreenModel::~CollectionsScreenModel() = default;

// Without settings this is false, so collections without albums stay hidden.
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

// Judges by the listed collections: if the only one has no albums and showEmpty() is false, the
// screen counts as empty.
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
    // The model object stays and only its request changes, so views keep their binding and
    // collectionsChanged is not needed.
    if (m_collections)
        m_collections->setRequest(collectionsRequest(showEmpty()));
    emit showEmptyChanged();
}

void CollectionsScreenModel::rebuild()
{
    m_collections.reset();
    m_favorites.reset();
    if (model::PersistenceManager* store = persistence()) {
        const QHash<int, QByteArray> roles{{CollectionIdRole, "collectionId"}, {NameRole, "name"},     {SubtitleRole, "subtitle"},
                                           {AlbumCountRole, "albumCount"},     {CoversRole, "covers"}, {DurationRole, "duration"}};
        m_collections = std::make_unique<CountedRecordModel<model::Collection>>(
            *store, collectionsRequest(showEmpty()),
            [](model::Store& s, const model::Collection& c) {
                // Runs for each record of a window, off the GUI thread, so it works only with the
                // store it is given and captures nothing of this object.
                RowFacts facts;
                facts.count = s.reads().count(collectionLinksRequest(c.rowId));
                facts.seconds = model::ListTotalsQuery::ofCollection(s, c.rowId).seconds;
                // The covers of the albums as the collection's page shows them.
                if (c.id)
                    facts.covers = tracks::mosaicSources(model::MosaicCoversQuery::ofAlbums(s, collectionAlbumsRequest(*c.id)));
                return facts;
            },
            roles,
            [](const model::Collection& c, const RowFacts& facts, int role) -> QVariant {
                switch (role) {
                case CollectionIdRole: return c.id.value_or(QString{});
                case NameRole:
                // A missing name gets the placeholder; a name stored as an empty string is shown
                // as it is.
                case Qt::DisplayRole: return c.name.value_or(tr("Untitled collection"));
                case SubtitleRole: return countText(facts.count, QT_TRANSLATE_N_NOOP("Counts", "%n album(s)"));
                case AlbumCountRole: return facts.count;
                case CoversRole: return facts.covers;
                // A length of zero gives an empty text and not a zero duration.
                case DurationRole: return facts.seconds > 0 ? durationText(facts.seconds) : QString{};
                }
                return {};
            });
        // Only the count of this list is used, hence no roles and an empty mapper.
        m_favorites = std::make_unique<model::RecordListModel<model::Album>>(
            *store, favoriteAlbumsCountRequest(), QHash<int, QByteArray>{}, [](const model::Album&, int) { return QVariant{}; });
        // The lists exist before these connections do, so a count already set while constructing
        // reaches the screen through the signals at the end.
        connect(m_collections.get(), &model::LiveQueryModel::countChanged, this, &CollectionsScreenModel::countsChanged);
        connect(m_favorites.get(), &model::LiveQueryModel::countChanged, this, &CollectionsScreenModel::countsChanged);
    }
    // Emitted without a store as well: collections() is then null and the favourite count 0.
    emit collectionsChanged();
    emit countsChanged();
    emit showEmptyChanged();
}

} // namespace sorvel::library
