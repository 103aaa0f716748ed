/*
 * Turns a genre name into three live models over the store: the matching genres, their albums, and
 * the genres once more with counts and covers attached. Setting a different name rebuilds them,
 * and their signals are passed on as the change signals of the found, summary and covers
 * properties. Play and shuffle don't use the album list; they hand the first matching genre to the
 * application state.
 */
#include "Sorvel/library/GenrePageModel.h"

#include "Sorvel/library/LibraryQueries.h"
#include "Sorvel/library/LibraryText.h"
#include "Sorvel/library/collections/ScreenSources.h"
#include "Sorvel/model/MosaicQueries.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/tracks/MosaicSources.h"

namespace sorvel::library {

GenrePageModel::GenrePageModel(QObject* parent) : ScreenModel(parent) {}
GenrePageModel::~GenrePageModel() = default;

void GenrePageModel::setName(const QString& name)
{
    // Compared exactly, so going from "Rock" to "rock" still rebuilds and updates the name,
    // although both fold to the same genre in the query.
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
    rebuild();
}

QString GenrePageModel::heading() const { return capitalizeWords(m_name); }

void GenrePageModel::rebuild()
{
    m_genres.reset();
    m_albums.reset();
    if (auto* persistence = this->persistence()) {
        m_genres = makeGenreList(*persistence, genreRequest(m_name));
        const model::SorvelQuery scope{persistence->store()};
        m_albums = makeAlbumListModel(*persistence, genreAlbumsRequest(scope, m_name));
        connect(m_genres.get(), &model::LiveQueryModel::countChanged, this, &GenrePageModel::foundChanged);
        // The requests are captured by value because the function reads off the GUI thread, with
        // the store it is handed, and must not touch m_name or this object.
        m_facts = std::make_unique<CountedRecordModel<model::Genre>>(
            *persistence, genreRequest(m_name),
            [albums = genreAlbumsRequest(scope, m_name), songs = genreTracksRequest(scope, m_name)](model::Store& store,
                                                                                                    const model::Genre&) {
                RowFacts facts;
                facts.count = store.reads().count(albums);
                facts.tracks = store.reads().count(songs);
                facts.covers = tracks::mosaicSources(model::MosaicCoversQuery::ofAlbums(store, albums));
                return facts;
            },
            QHash<int, QByteArray>{}, [](const model::Genre&, const RowFacts&, int) { return QVariant{}; });
        // A new album changes the facts but leaves the number of genre rows as it was, so
        // refreshed is forwarded as well as countChanged.
        connect(m_facts.get(), &model::LiveQueryModel::countChanged, this, &GenrePageModel::factsChanged);
        connect(m_facts.get(), &model::LiveQueryModel::refreshed, this, &GenrePageModel::factsChanged);
    }
    emit listsChanged();
    emit foundChanged();
    emit factsChanged();
}

QString GenrePageModel::summary() const
{
    // If several genres fold to the same name, the first row is used, yet its album count covers
    // all of them, since the request matches on the name.
    const auto genre = m_facts && m_facts->count() > 0 ? m_facts->record(0) : std::nullopt;
    if (!genre)
        return {};
    const RowFacts& facts = genre->second;
    return tr("%1 · %2").arg(ScreenSources::countText(facts.count, QT_TRANSLATE_N_NOOP("Counts", "%n album(s)")),
                             ScreenSources::countText(facts.tracks, QT_TRANSLATE_N_NOOP("Counts", "%n track(s)")));
}

QVariantList GenrePageModel::covers() const
{
    const auto genre = m_facts && m_facts->count() > 0 ? m_facts->record(0) : std::nullopt;
    return genre ? genre->second.covers : QVariantList{};
}

void GenrePageModel::play()
{
    // found() doubles as the null check for m_genres, which is dereferenced below; the record
    // itself may still be empty, and then nothing plays.
    if (!appState() || !found())
        return;
    if (const auto genre = m_genres->record(0))
        appState()->play(*genre);
}

void GenrePageModel::shuffle()
{
    if (!appState() || !found())
        return;
    if (const auto genre = m_genres->record(0))
        appState()->shuffle(*genre);
}

} // namespace sorvel::library
