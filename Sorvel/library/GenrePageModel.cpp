#include "Sorvel/library/GenrePageModel.h"

#include "Sorvel/library/LibraryQueries.h"
#include "Sorvel/library/LibraryText.h"
#include "Sorvel/model/PersistenceManager.h"

namespace sorvel::library {

GenrePageModel::GenrePageModel(QObject* parent) : ScreenModel(parent) {}
GenrePageModel::~GenrePageModel() = default;

void GenrePageModel::setName(const QString& name)
{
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
        m_albums = makeAlbumListModel(*persistence, genreAlbumsRequest(model::SorvelQuery{persistence->store()}, m_name));
        connect(m_genres.get(), &model::LiveQueryModel::countChanged, this, &GenrePageModel::foundChanged);
    }
    emit listsChanged();
    emit foundChanged();
}

void GenrePageModel::play()
{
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
