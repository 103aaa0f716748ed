#pragma once
// The Artists screen: every artist with an album in the enabled libraries, as one live list.

#include "Sorvel/library/LibraryRows.h"
#include "Sorvel/library/ScreenModel.h"

#include <QAbstractItemModel>

#include <memory>

namespace sorvel::library {

class ArtistsScreenModel : public ScreenModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* artists READ artists NOTIFY artistsChanged)
public:
    explicit ArtistsScreenModel(QObject* parent = nullptr);
    ~ArtistsScreenModel() override;

    ArtistListModel* artists() const { return m_artists.get(); }

signals:
    void artistsChanged();

protected:
    void rebuild() override;

private:
    std::unique_ptr<ArtistListModel> m_artists;
};

} // namespace sorvel::library
