#pragma once
// What the now-playing bar shows and does. The values follow the playback; the actions go through its
// commands (transport, modes, the volume stored as the setting "volume") and the app state's favourite
// edit. Main thread.

#include "Sorvel/model/Entities.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace sorvel::playback {
class Playback;
}
namespace sorvel::session {
class AppState;
}

namespace sorvel::shell {

class RouteManager;

/// What the controller needs besides the playback: the favourite edit and the album navigation. The
/// composition root gives the app state's and the route manager's; tests give their own.
struct NowPlayingActions {
    /// Marks the track favourite, or unmarks it when it is one; starts the edit and returns at once.
    std::function<void(const model::Track&)> toggleFavorite;
    /// Closes the sheets over the main view.
    std::function<void()> closeSheets;

    /// The app state's favourite edit (a failure is logged; the app state shows what the user must know).
    static std::function<void(const model::Track&)> appStateFavoriteToggle(session::AppState& appState);
};

class NowPlayingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY trackChanged)
    Q_PROPERTY(QString trackId READ trackId NOTIFY trackChanged)
    Q_PROPERTY(QString title READ title NOTIFY trackChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY trackChanged)
    Q_PROPERTY(QString albumId READ albumId NOTIFY trackChanged)
    Q_PROPERTY(QString albumTitle READ albumTitle NOTIFY trackChanged)
    Q_PROPERTY(QUrl artworkSource READ artworkSource NOTIFY trackChanged)
    Q_PROPERTY(QString blurhash READ blurhash NOTIFY trackChanged)
    Q_PROPERTY(double duration READ duration NOTIFY trackChanged)
    Q_PROPERTY(int elapsedSeconds READ elapsedSeconds NOTIFY elapsedSecondsChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(RepeatMode repeatMode READ repeatMode NOTIFY modesChanged)
    Q_PROPERTY(bool shuffling READ shuffling NOTIFY modesChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY hasNextChanged)
    Q_PROPERTY(float volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(bool favorite READ favorite NOTIFY favoriteChanged)
public:
    enum class Status { Paused, Playing, Loading };
    Q_ENUM(Status)
    enum class RepeatMode { None, All, One };
    Q_ENUM(RepeatMode)

    NowPlayingController(playback::Playback& playback, RouteManager& routes, NowPlayingActions actions, QObject* parent = nullptr);

    bool hasTrack() const;
    QString trackId() const;
    QString title() const;
    QString artist() const;
    QString albumId() const;
    QString albumTitle() const;
    QUrl artworkSource() const;
    QString blurhash() const;
    double duration() const;
    int elapsedSeconds() const;
    Status status() const;
    RepeatMode repeatMode() const;
    bool shuffling() const;
    bool hasNext() const;
    float volume() const;
    bool favorite() const;

    /// The elapsed time of the current item in seconds, exact (the sliders poll it); 0 without a session.
    Q_INVOKABLE double currentDuration() const;
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void seek(double seconds);
    Q_INVOKABLE void forward();
    Q_INVOKABLE void backward();
    Q_INVOKABLE void toggleShuffle();
    /// None, all, one, then none again.
    Q_INVOKABLE void toggleRepeat();
    /// Nothing without a current track.
    Q_INVOKABLE void toggleFavorite();
    /// Sets the player's volume, then stores it.
    Q_INVOKABLE void adjustVolume(float volume);
    /// Closes the sheets and opens the album on the selected section's stack.
    Q_INVOKABLE void navigateToAlbum(const QString& albumId);

    /// The next repeat mode of the bar's control.
    static RepeatMode nextRepeatMode(RepeatMode mode);

signals:
    void trackChanged();
    /// A new play began, also of the track that played just before: what a screen reader is told of.
    void trackStarted();
    void elapsedSecondsChanged();
    void statusChanged();
    void modesChanged();
    void hasNextChanged();
    void volumeChanged();
    void favoriteChanged();

private:
    const std::optional<model::Track>& track() const;

    playback::Playback& m_playback;
    RouteManager& m_routes;
    NowPlayingActions m_actions;
};

} // namespace sorvel::shell
