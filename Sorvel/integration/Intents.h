#pragma once
// The app's intents on the session bus: the interface "dev.vanto.Sorvel.Intents1" on the running
// instance's object, beside its single-instance interface. Each method checks its arguments, then calls
// the AppState play or shuffle operation that the views call, on the main thread (where the bus
// delivers the calls). A failure is a D-Bus error whose message is a sentence for the person who asked.

#include <QDBusAbstractAdaptor>

#include <qcoro/qcorotask.h>
#include <QDBusMessage>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include "IntentEntities.h"

#include <functional>
#include <vector>

namespace sorvel::session {
class AppState;
}

namespace sorvel::integration {

/// What Lookup, Suggest and Search give: "aa{sv}" on the bus.
using EntityList = QList<QVariantMap>;

class IntentsAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "dev.vanto.Sorvel.Intents1")
public:
    static QString interfaceName() { return QStringLiteral("dev.vanto.Sorvel.Intents1"); }
    static constexpr int kMaxArgumentLength = integration::kMaxArgumentLength;

    /// Belongs to `busObject`, which is exported with QDBusConnection::ExportAdaptors. Until setReady()
    /// (the session has restored its queue) calls wait, answered in the order they came.
    IntentsAdaptor(QObject* busObject, session::AppState& appState, bool ready = true);

    bool isReady() const { return m_ready; }
    void setReady();

    // Each takes the call's message last (the bus fills it in; it is no D-Bus argument), to answer
    // it with an error.
public slots:
    void PlayAlbum(const QString& id, bool shuffle, const QDBusMessage& message);
    void PlayArtist(const QString& id, bool shuffle, const QDBusMessage& message);
    void PlayPlaylist(const QString& id, bool shuffle, const QDBusMessage& message);
    void ShuffleAll(const QDBusMessage& message);
    void ShuffleFavorites(const QDBusMessage& message);
    void ShuffleDownloads(const QDBusMessage& message);
    /// id, title, artist, albumArtist, album, duration (seconds, a double).
    QVariantMap CurrentTrack(const QDBusMessage& message);

    /// Entities of a kind ("album", "artist", "playlist", "track", "preset", "server") by ids, as
    /// suggestions, or matching a text.
    QList<QVariantMap> Lookup(const QString& kind, const QStringList& ids, const QDBusMessage& message);
    QList<QVariantMap> Suggest(const QString& kind, const QDBusMessage& message);
    QList<QVariantMap> Search(const QString& kind, const QString& text, const QDBusMessage& message);
    /// Opens a search result's page ("album:<id>", "track:<id>:<album id>", "artist:<id>", "playlist:<id>").
    void Open(const QString& identifier, const QDBusMessage& message);
    /// Brings the window forward with `text` in the search field of the section on screen.
    void ShowSearch(const QString& text, const QDBusMessage& message);
    /// Stores a preset's gains (by its id, else its name) as the equaliser's and plays through them.
    void LoadEqualizerPreset(const QString& preset, const QDBusMessage& message);
    /// Switches to a stored alternate address of the account (its entity id), or back to the address
    /// signed in with (an empty id).
    void SelectAlternateServer(const QString& serverId, const QDBusMessage& message);

private:
    enum class Kind { Album, Artist, Playlist };
    void play(Kind kind, const QString& id, bool shuffle, const QDBusMessage& message);
    void shuffleAll(bool (session::AppState::*operation)(), const QString& what, const QDBusMessage& message);
    /// Answers `message` with what `body` gives (the reply's arguments); an IntentError or a store
    /// error becomes the error reply. Before setReady() the call waits.
    void respond(const QDBusMessage& message, std::function<QVariantList()> body);
    /// As respond() for a body that starts playback, after asking the server whether it still accepts
    /// the session (a verb that would start playback the server then refuses fails at once instead);
    /// the answer waits until the playback is heard, or fails with the reason it did not start.
    QCoro::Task<> respondWhenPlaying(QDBusMessage message, std::function<QVariantList()> body);
    void respond(const QDBusMessage& message, std::function<QVariantList()> body, bool awaitsPlayback);
    void answer(const QDBusMessage& message, const std::function<QVariantList()>& body, bool awaitsPlayback);
    session::AppState& signedIn();

    QPointer<session::AppState> m_appState;
    bool m_ready = true;
    struct Waiting {
        QDBusMessage message;
        std::function<QVariantList()> body;
        bool awaitsPlayback = false;
    };
    std::vector<Waiting> m_waiting;
};

} // namespace sorvel::integration
