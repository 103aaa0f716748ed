#pragma once
// The songs and favourites screens: each keeps its song order in the settings ("songsSortOrder",
// "favoritesSortOrder"), shared by every instance of the screen, and turns a click on a sortable
// header into a new stored order (title: sort name, artists: album artist, album: album name, date
// added: date added; the same order again, never a reversal). Main thread.

#include "Sorvel/model/ValueTypes.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorvel::session {
class AppState;
}

namespace sorvel::library {

class SongsScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by PageModels")
    /// The favourites screen (else the songs screen).
    Q_PROPERTY(bool favorites READ favorites WRITE setFavorites NOTIFY favoritesChanged)
    /// The stored order's raw value.
    Q_PROPERTY(QString sortOrder READ sortOrder NOTIFY sortOrderChanged)
public:
    using QObject::QObject;

    /// The order a header click asks for; none for a column that does not sort.
    static std::optional<model::SortOrder> orderForColumn(const QString& column);

    void setAppState(session::AppState* appState);
    bool favorites() const { return m_favorites; }
    void setFavorites(bool favorites);
    QString sortOrder() const;

    /// A sortable header was clicked ("title", "artists", "album", "dateAdded").
    Q_INVOKABLE void sortBy(const QString& column);

signals:
    void appStateChanged();
    void favoritesChanged();
    void sortOrderChanged();

private:
    QPointer<session::AppState> m_appState;
    bool m_favorites = false;
};

} // namespace sorvel::library
