#pragma once
// The Library page (its seven links and the most recently added albums) and the genres list.

#include "Sorvel/library/LibraryRows.h"
#include "Sorvel/library/ScreenModel.h"

#include <QAbstractItemModel>
#include <QVariantList>

#include <memory>

namespace sorvel::library {

class LibraryPageModel : public ScreenModel {
    Q_OBJECT
    QML_ELEMENT
    /// The links in order: {label, symbol, kind} with kind a Destination.
    Q_PROPERTY(QVariantList links READ links CONSTANT)
    Q_PROPERTY(QAbstractItemModel* recentAlbums READ recentAlbums NOTIFY listsChanged)
public:
    explicit LibraryPageModel(QObject* parent = nullptr);
    ~LibraryPageModel() override;

    static QVariantList links();
    AlbumListModel* recentAlbums() const { return m_recent.get(); }

signals:
    void listsChanged();

protected:
    void rebuild() override;

private:
    std::unique_ptr<AlbumListModel> m_recent;
};

class GenresScreenModel : public ScreenModel {
    Q_OBJECT
    QML_ELEMENT
    /// Genres with an album in the enabled libraries, by name; roles "name" (stored) and "title".
    Q_PROPERTY(QAbstractItemModel* genres READ genres NOTIFY listsChanged)
public:
    explicit GenresScreenModel(QObject* parent = nullptr);
    ~GenresScreenModel() override;

    GenreListModel* genres() const { return m_genres.get(); }

signals:
    void listsChanged();

protected:
    void rebuild() override;

private:
    std::unique_ptr<GenreListModel> m_genres;
};

} // namespace sorvel::library
