#pragma once
// What the window shows around its pages, read from the application state: whether an account is
// signed in, the sheets and panes that are open, the alerts of failed edits and the running sync step.
// The window binds to this one typed object; it never holds the application state itself. Main thread.

#include "Sorvel/shell/FirstSyncController.h"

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

class WindowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app")
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
    /// The stored credentials or a sign-in are being worked on.
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY signingInChanged)
    /// A failed edit the user asked for ("Could not add to collection: …"); empty: none. Written empty
    /// to dismiss.
    Q_PROPERTY(QString alertText READ alertText WRITE setAlertText NOTIFY alertTextChanged)
    Q_PROPERTY(bool showForbiddenCollectionManagementAlert READ showForbiddenCollectionManagementAlert WRITE
                   setShowForbiddenCollectionManagementAlert NOTIFY showForbiddenCollectionManagementAlertChanged)
    Q_PROPERTY(bool showSettingsSheet READ showSettingsSheet WRITE setShowSettingsSheet NOTIFY showSettingsSheetChanged)
    Q_PROPERTY(bool showUpNextInspector READ showUpNextInspector WRITE setShowUpNextInspector NOTIFY showUpNextInspectorChanged)
    Q_PROPERTY(bool showNowPlayingSheet READ showNowPlayingSheet WRITE setShowNowPlayingSheet NOTIFY showNowPlayingSheetChanged)
    /// The track the "Add to playlist" sheet is open for (empty: closed; written empty to close; a
    /// track is opened from C++ with its record).
    Q_PROPERTY(QString addToPlaylistSheetTrackId READ addToPlaylistSheetTrackId WRITE setAddToPlaylistSheetTrackId NOTIFY
                   addToPlaylistSheetTrackIdChanged)
    /// The track the detail sheet is open for (empty: closed; written empty to close).
    Q_PROPERTY(
        QString trackInfoSheetTrackId READ trackInfoSheetTrackId WRITE setTrackInfoSheetTrackId NOTIFY trackInfoSheetTrackIdChanged)
    /// The signed-in session's running sync step as the sync status label reads it (empty: none).
    Q_PROPERTY(QString syncTypeJson READ syncTypeJson NOTIFY syncTypeJsonChanged)
public:
    explicit WindowState(session::AppState& appState, QObject* parent = nullptr);

    bool signedIn() const;
    bool signingIn() const;
    QString alertText() const;
    void setAlertText(const QString& text);
    bool showForbiddenCollectionManagementAlert() const;
    void setShowForbiddenCollectionManagementAlert(bool show);
    bool showSettingsSheet() const;
    void setShowSettingsSheet(bool show);
    bool showUpNextInspector() const;
    void setShowUpNextInspector(bool show);
    Q_INVOKABLE void toggleUpNextInspector();
    bool showNowPlayingSheet() const;
    void setShowNowPlayingSheet(bool show);
    QString addToPlaylistSheetTrackId() const;
    void setAddToPlaylistSheetTrackId(const QString& id);
    QString trackInfoSheetTrackId() const;
    void setTrackInfoSheetTrackId(const QString& id);
    QString syncTypeJson() const;
    /// Forgets the stored sync step (the sign-in page does this each time it is shown).
    Q_INVOKABLE void clearSyncType();
    /// Closes the settings and now-playing sheets, as a content link does before it navigates.
    Q_INVOKABLE void closeNavigationSheets();
    /// The signed-in window's first-sync gate over the application state, owned by `owner` (the window's
    /// content: a content made anew asks again).
    Q_INVOKABLE sorvel::shell::FirstSyncController* firstSyncGate(QObject* owner);

signals:
    void signedInChanged();
    void signingInChanged();
    void alertTextChanged();
    void showForbiddenCollectionManagementAlertChanged();
    void showSettingsSheetChanged();
    void showUpNextInspectorChanged();
    void showNowPlayingSheetChanged();
    void addToPlaylistSheetTrackIdChanged();
    void trackInfoSheetTrackIdChanged();
    void syncTypeJsonChanged();
    /// The desktop search's "more results": the section on screen's search field takes the text.
    void searchRequested(const QString& text);

private:
    void followSession();

    session::AppState& m_appState;
    QPointer<session::SessionState> m_session;
    QMetaObject::Connection m_syncConnection;
};

} // namespace sorvel::shell
