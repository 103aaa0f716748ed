#pragma once
// The main view's "Playback error" alert: shown while the session's playback coordinator holds an error,
// its message the error's text ("N/A" once it is gone); dismissing it clears the error. Main thread.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sorvel::session {
class AppState;
class SessionState;
} // namespace sorvel::session

namespace sorvel::shell {

class WindowAlerts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app")
    Q_PROPERTY(bool playbackErrorShown READ playbackErrorShown NOTIFY changed)
    Q_PROPERTY(QString playbackErrorText READ playbackErrorText NOTIFY changed)
public:
    explicit WindowAlerts(session::AppState& appState, QObject* parent = nullptr);

    bool playbackErrorShown() const;
    QString playbackErrorText() const;
    Q_INVOKABLE void dismissPlaybackError();

signals:
    void changed();

private:
    void follow();

    session::AppState& m_appState;
    QPointer<session::SessionState> m_session;
    QMetaObject::Connection m_errorConnection;
};

} // namespace sorvel::shell
