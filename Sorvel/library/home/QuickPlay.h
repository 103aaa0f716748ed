#pragma once
// The quick play row: shuffle the whole library, the favourites or the finished downloads of the
// scope. "Shuffle favorites" follows the favourites live; the downloads are counted when the row is
// made and again each time the session's download manager tells that its downloads changed (one
// finished, failed or was removed).

#include "Sorvel/model/LiveQueryModel.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace sorvel::session {
class AppState;
}

namespace sorvel::library::home {

class QuickPlay : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Home screen's sections")
    Q_PROPERTY(bool canShuffleFavorites READ canShuffleFavorites NOTIFY canShuffleFavoritesChanged)
    Q_PROPERTY(bool canShuffleDownloads READ canShuffleDownloads NOTIFY canShuffleDownloadsChanged)
public:
    QuickPlay(model::PersistenceManager& persistence, session::AppState* appState, const QStringList& libraryIds,
              QObject* parent = nullptr);
    ~QuickPlay() override;

    bool canShuffleFavorites() const;
    bool canShuffleDownloads() const { return m_hasDownloads; }
    /// Counts the finished downloads of the scope again; a failed count disables the button.
    void countDownloads();

    Q_INVOKABLE void shuffleAll();
    Q_INVOKABLE void shuffleFavorites();
    Q_INVOKABLE void shuffleDownloads();

signals:
    void canShuffleFavoritesChanged();
    void canShuffleDownloadsChanged();

private:
    void followDownloads();

    model::PersistenceManager& m_persistence;
    session::AppState* m_appState;
    QMetaObject::Connection m_downloadsConnection;
    QStringList m_libraryIds;
    std::unique_ptr<model::RecordListModel<model::Track>> m_favorites; // one row at most: only whether any
    bool m_hasDownloads = false;
};

} // namespace sorvel::library::home
