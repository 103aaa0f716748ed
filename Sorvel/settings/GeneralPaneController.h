#pragma once
// The General pane's sync section: "Sync when launching the app" and "Sync now", which runs the full
// sync and then resumes the marked downloads (also after a failed sync). It acts only for the session
// it was made for, and does nothing once that session has ended. Main thread.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace sorvel::model {
class Settings;
}
namespace sorvel::session {
class SessionState;
}

namespace sorvel::settings {

class GeneralPaneController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool syncWhenAppStarts READ syncWhenAppStarts WRITE setSyncWhenAppStarts NOTIFY syncWhenAppStartsChanged)
    Q_PROPERTY(bool syncing READ syncing NOTIFY syncingChanged)
public:
    /// What "Sync now" does, in order; the session's own sync and download resume by default.
    struct Actions {
        std::function<QCoro::Task<>()> sync;
        std::function<void()> resumeMarkedDownloads;
    };

    GeneralPaneController(model::Settings& settings, session::SessionState* session, QObject* parent = nullptr);
    /// `session`: the object whose end ends the pane's work (the session itself by default).
    GeneralPaneController(model::Settings& settings, QObject* session, Actions actions, QObject* parent = nullptr);
    ~GeneralPaneController() override;

    bool syncWhenAppStarts() const;
    void setSyncWhenAppStarts(bool on);
    /// A sync step is stored ("syncType" holds a value), whoever started the sync.
    bool syncing() const;

    Q_INVOKABLE void syncNow();
    QCoro::Task<> runSyncNow();

signals:
    void syncWhenAppStartsChanged();
    void syncingChanged();

private:
    model::Settings& m_settings;
    QPointer<QObject> m_session;
    Actions m_actions;
};

} // namespace sorvel::settings
