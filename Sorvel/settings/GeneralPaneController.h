#pragma once
// The General pane's sync section: "Sync when launching the app" and "Sync now", which runs the full
// sync and then resumes the marked downloads (also after a failed sync); and the stream cache's cap. It acts only for the session
// it was made for, and does nothing once that session has ended. Main thread.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QVariantList>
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
    /// The most the stream cache keeps, in bytes and as "1 GB", and the sizes offered for it (the stored
    /// one among them; the list changes only when a size comes or goes).
    Q_PROPERTY(qint64 cacheLimit READ cacheLimit NOTIFY cacheLimitChanged)
    Q_PROPERTY(QString cacheLimitText READ cacheLimitText NOTIFY cacheLimitChanged)
    Q_PROPERTY(QVariantList cacheChoices READ cacheChoices NOTIFY cacheChoicesChanged)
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

    qint64 cacheLimit() const;
    QString cacheLimitText() const;
    /// {"bytes", "text"} per size, smallest first.
    QVariantList cacheChoices() const { return m_cacheChoices; }
    Q_INVOKABLE void setCacheLimit(qint64 bytes);

    Q_INVOKABLE void syncNow();
    QCoro::Task<> runSyncNow();

signals:
    void syncWhenAppStartsChanged();
    void syncingChanged();
    void cacheLimitChanged();
    void cacheChoicesChanged();

private:
    model::Settings& m_settings;
    QPointer<QObject> m_session;
    Actions m_actions;
    QVariantList m_cacheChoices;
};

} // namespace sorvel::settings
