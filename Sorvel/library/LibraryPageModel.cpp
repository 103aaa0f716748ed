/*
 * Feeds two screens: the Library page, with its fixed links and recently added albums, and the
 * list of genres. Both follow one pattern: rebuild drops the old list, makes a new one if there is
 * persistence, and then announces the change, so a screen without a store gets a null list. The
 * links need neither a store nor an instance.
 */
#include "Sorvel/library/LibraryPageModel.h"

#include "Sorvel/library/LibraryQueries.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/shell/ActiveView.h"
#include "Sorvel/shell/IconTable.h"

#include <QCoreApplication>

namespace sorvel::library {

using namespace sorvel::shell;

LibraryPageModel::LibraryPageModel(QObject* parent) : ScreenModel(parent) {}
LibraryPageModel::~LibraryPageModel() = default;

QVariantList LibraryPageModel::links()
{
    // The sidebar's icon for each category that has a row there too.
    const auto link = [](const QString& label, const char* symbol, Destination::Kind kind) {
        return QVariantMap{{QStringLiteral("label"), label},
                           {QStringLiteral("symbol"), QString::fromLatin1(symbol)},
                           {QStringLiteral("iconName"), IconTable::categoryIconName(QString::fromLatin1(symbol))},
                           {QStringLiteral("kind"), int(kind)}};
    };
    // The order here is the order of the property. Favorites leads to the favorite songs; favorite
    // albums have a destination kind of their own.
    return {link(tr("Artists"), "music.mic", Destination::Artists),
            link(tr("Albums"), "square.stack", Destination::Albums),
            link(tr("Songs"), "music.note", Destination::Songs),
            link(tr("Playlists"), "music.note.list", Destination::Playlists),
            link(tr("Collections"), "square.grid.2x2", Destination::Collections),
            link(tr("Genres"), "guitars", Destination::Genres),
            link(tr("Favorites"), "heart", Destination::FavoriteTracks)};
}

void LibraryPageModel::rebuild()
{
    m_recent.reset();
    if (auto* persistence = this->persistence())
        m_recent = makeAlbumListModel(*persistence, recentAlbumsRequest(model::SorvelQuery{persistence->store()}));
    // Sent with or without a store: the getter hands out a raw pointer, and the list it last
    // pointed to has been destroyed above, so readers must fetch it again.
    emit listsChanged();
}

GenresScreenModel::GenresScreenModel(QObject* parent) : ScreenModel(parent) {}
GenresScreenModel::~GenresScreenModel() = default;

void GenresScreenModel::rebuild()
{
    m_genres.reset();
    if (auto* persistence = this->persistence())
        m_genres = makeGenreList(*persistence, model::SorvelQuery{persistence->store()}.genresFetchRequest());
    emit listsChanged();
}

} // namespace sorvel::library
