#pragma once
// The song menu's entries for lists that are not song tables (the up-next rows): each works on one
// track, read from the store when chosen, through the app state. Main thread.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorvel::model { struct Track; }
namespace sorvel::session { class AppState; }

namespace sorvel::tracks {

class SongMenuActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
public:
    explicit SongMenuActions(session::AppState& appState, QObject* parent = nullptr);

    Q_INVOKABLE void download(const QString& trackId);
    Q_INVOKABLE void playNext(const QString& trackId);
    Q_INVOKABLE void playLater(const QString& trackId);
    Q_INVOKABLE void toggleFavorite(const QString& trackId);
    Q_INVOKABLE void toggleIgnore(const QString& trackId);

private:
    std::optional<model::Track> track(const QString& trackId) const;

    QPointer<session::AppState> m_appState;
};

} // namespace sorvel::tracks
