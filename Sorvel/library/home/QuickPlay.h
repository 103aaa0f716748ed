#pragma once
// The quick play row: shuffle the whole library, the favourites or the finished downloads of the
// scope. "Shuffle favorites" follows the favourites live; the downloads are counted when the row is
// made and again each time the session's download manager tells that its downloads changed (one
// finished, failed or was removed), and with the count the covers of the albums downloaded last are
// read, which the downloads' card of continue listening shows.

#include "Sorvel/model/LiveQueryModel.h"

#include <QObject>
#include <QList>
#include <QStringList>
#include <QUrl>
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
    Q_PROPERTY(QList<QUrl> downloadCovers READ downloadCovers NOTIFY downloadCoversChanged)
public:
    /// The downloads' card shows this many covers at most.
    static constexpr int kDownloadCovers = 4;

    QuickPlay(model::PersistenceManager& persistence, session::AppState* appState, const QStringList& libraryIds,
              QObject* parent = nullptr);
    ~QuickPlay() override;

    bool canShuffleFavorites() const;
    bool canShuffleDownloads() const { return m_hasDownloads; }
    /// The artwork of the albums of the scope downloaded last, the last first; empty without downloads.
    const QList<QUrl>& downloadCovers() const { return m_downloadCovers; }
    /// Counts the finished downloads of the scope again and reads their covers; a failed count disables
    /// the button.
    void countDownloads();

    Q_INVOKABLE void shuffleAll();
    Q_INVOKABLE void shuffleFavorites();
    Q_INVOKABLE void shuffleDownloads();

signals:
    void canShuffleFavoritesChanged();
    void canShuffleDownloadsChanged();
    void downloadCoversChanged();

private:
    void followDownloads();

    model::PersistenceManager& m_persistence;
    session::AppState* m_appState;
    QMetaObject::Connection m_downloadsConnection;
    QStringList m_libraryIds;
    std::unique_ptr<model::RecordListModel<model::Track>> m_favorites; // one row at most: only whether any
    bool m_hasDownloads = false;
    QList<QUrl> m_downloadCovers;
};

} // namespace sorvel::library::home
