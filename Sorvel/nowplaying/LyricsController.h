#pragma once
// What the lyrics window shows: the lyrics of the current track, from the session's lyrics cache or,
// when it has none, from the server (then stored in the cache), for servers from 10.9.0 on. Each fetch
// carries the track id it was started for; a result that arrives after the track changed again is
// cached but not shown. While a new track's lyrics load, the earlier ones stay on screen. Main thread.

#include "Sorvel/nowplaying/LyricsModel.h"
#include "server-client/ClientVersion.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace sorvel::client {
class Client;
}
namespace sorvel::playback {
class SorvelLyricsLibrary;
}
namespace sorvel::session {
class AppState;
}

namespace sorvel::nowplaying {

/// Where lyrics come from while signed in: the session's cache and its server client.
struct LyricsSources {
    QPointer<playback::SorvelLyricsLibrary> library;
    std::shared_ptr<client::Client> client;
};

struct LyricsEnvironment {
    /// The stored server version; none when not known.
    std::function<std::optional<client::ClientVersion>()> serverVersion;
    /// The signed-in session's sources; none while signed out.
    std::function<std::optional<LyricsSources>()> sources;
    /// Seeks the current track to a second (a tap on a line).
    std::function<void(double)> seek;
    TranslationSetup translation;

    /// The app state's stored version and session.
    static LyricsEnvironment of(session::AppState& appState, std::function<void(double)> seek, TranslationSetup translation);
};

class LyricsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    /// The lines shown while the state is Success; a new model for every lyrics item.
    Q_PROPERTY(sorvel::nowplaying::LyricsModel* lyrics READ lyrics NOTIFY stateChanged)
    /// The window is shown: opening it starts from Pending and fetches the current track's lyrics.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
public:
    enum class State { Pending, Success, Fail };
    Q_ENUM(State)

    static constexpr client::ClientVersion kFirstVersionWithLyrics{10, 9, 0};

    explicit LyricsController(LyricsEnvironment environment, QObject* parent = nullptr);
    ~LyricsController() override;

    State state() const { return m_state; }
    LyricsModel* lyrics() const { return m_model.get(); }
    bool active() const { return m_active; }
    void setActive(bool active);
    QString trackId() const { return m_trackId; }
    /// The current track changed (empty: none); a new id starts one fetch while active.
    void setTrackId(const QString& trackId);

signals:
    void stateChanged();
    void activeChanged();
    /// A fetch for `trackId` ended, shown or not (tests).
    void fetchFinished(const QString& trackId);

private:
    void start();
    QCoro::Task<> fetch(QString trackId, quint64 generation);
    void show(quint64 generation, std::optional<client::TrackLyricsItem> item);

    LyricsEnvironment m_environment;
    QString m_trackId;
    bool m_active = false;
    State m_state = State::Pending;
    std::unique_ptr<LyricsModel, void (*)(LyricsModel*)> m_model{nullptr, [](LyricsModel* m) { m->deleteLater(); }};
    quint64 m_generation = 0;
};

} // namespace sorvel::nowplaying
