#pragma once
// The genre page: the genre found by its name (ignoring case and accents), its albums in the enabled
// libraries with the header's mosaic of their first covers and their counts, and Play and Shuffle over
// all of the genre's albums.

#include "Sorvel/library/LibraryRows.h"
#include "Sorvel/library/ScreenModel.h"
#include "Sorvel/library/collections/CountedRecordModel.h"

#include <QAbstractItemModel>
#include <QVariantList>

#include <memory>

namespace sorvel::library {

class GenrePageModel : public ScreenModel {
    Q_OBJECT
    QML_ELEMENT
    /// The name the page was opened with, as it came.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    /// The name capitalised word by word.
    Q_PROPERTY(QString heading READ heading NOTIFY nameChanged)
    /// False while no genre has the name: the page shows "No albums found".
    Q_PROPERTY(bool found READ found NOTIFY foundChanged)
    Q_PROPERTY(QAbstractItemModel* albums READ albums NOTIFY listsChanged)
    /// The header's line: "4 albums · 37 tracks" of the albums shown; empty until they are counted.
    Q_PROPERTY(QString summary READ summary NOTIFY factsChanged)
    /// The first covers of the albums shown, for the header's mosaic.
    Q_PROPERTY(QVariantList covers READ covers NOTIFY factsChanged)
public:
    explicit GenrePageModel(QObject* parent = nullptr);
    ~GenrePageModel() override;

    QString name() const { return m_name; }
    void setName(const QString& name);
    QString heading() const;
    bool found() const { return m_genres && m_genres->rowCount() > 0; }
    AlbumListModel* albums() const { return m_albums.get(); }
    GenreListModel* genres() const { return m_genres.get(); }
    QString summary() const;
    QVariantList covers() const;

    /// The first matching genre's albums from every library, by sort name; nothing without a genre.
    Q_INVOKABLE void play();
    Q_INVOKABLE void shuffle();

signals:
    void nameChanged();
    void foundChanged();
    void listsChanged();
    void factsChanged();

protected:
    void rebuild() override;

private:
    QString m_name;
    std::unique_ptr<GenreListModel> m_genres;
    std::unique_ptr<AlbumListModel> m_albums;
    // The genre again, read with the counts and covers of its albums off the GUI thread.
    std::unique_ptr<CountedRecordModel<model::Genre>> m_facts;
};

} // namespace sorvel::library
