#pragma once
// "Listen now": one album of the scope picked at random when the section is made and on each press
// of its shuffle button: the albums are counted and one is read at a random position, so no list of
// albums is ever held. The shown album is not followed in the store.

#include "Sorvel/model/Entities.h"
#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/shell/ActiveView.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace sorvel::model {
class PersistenceManager;
}
namespace sorvel::session {
class AppState;
}

namespace sorvel::library::home {

class RandomAlbum : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Home screen's sections")
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(QString albumId READ albumId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString artistName READ artistName NOTIFY changed)
    Q_PROPERTY(QUrl artwork READ artwork NOTIFY changed)
    Q_PROPERTY(QString blurhash READ blurhash NOTIFY changed)
public:
    /// Gives a position in [0, bound), bound > 0.
    using Generator = std::function<qint64(qint64 bound)>;
    /// The system's generator, uniform.
    static Generator systemGenerator();
    /// A generator that draws the same positions each time it is made with `seed` (the screenshots show
    /// one album in light and dark).
    static Generator seededGenerator(quint32 seed);

    /// Picks at once. `appState` plays; none: Play does nothing.
    RandomAlbum(model::PersistenceManager& persistence, session::AppState* appState, const QStringList& libraryIds,
                Generator generator = systemGenerator(), QObject* parent = nullptr);

    /// The album at a random position of the scope's albums; none when there is none or the read fails.
    std::optional<model::Album> pick();

    const std::optional<model::Album>& album() const { return m_album; }
    bool available() const { return m_album.has_value(); }
    QString albumId() const;
    QString title() const;
    QString artistName() const;
    QUrl artwork() const;
    QString blurhash() const;

    /// Picks again; the same album may come again. None hides the section.
    Q_INVOKABLE void shuffle();
    /// Plays the album from its first track.
    Q_INVOKABLE void play();
    /// The album page, without an artist.
    Q_INVOKABLE sorvel::shell::ActiveView destination() const;

signals:
    void changed();

private:
    model::PersistenceManager& m_persistence;
    session::AppState* m_appState;
    model::FetchRequest m_pool;
    Generator m_generator;
    std::optional<model::Album> m_album;
};

} // namespace sorvel::library::home
