#pragma once
// What the artist, genre and library screens' view models share: the app state QML hands them, the
// store they read (a test may give one without an app state), and one build of their live lists once
// both are known. The requests capture the enabled libraries at that build.

#include "Sorvel/session/AppState.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace sorvel::model {
class PersistenceManager;
}

namespace sorvel::library {

class ScreenModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit ScreenModel(QObject* parent = nullptr) : QObject(parent) {}

    void setAppState(session::AppState* appState);
    session::AppState* appState() const { return m_appState; }
    /// Reads from `persistence` (tests without an app state; an app state's store wins).
    void setPersistence(model::PersistenceManager* persistence);
    model::PersistenceManager* persistence() const;

signals:
    void appStateChanged();

protected:
    /// Builds the lists anew; called whenever the store or the screen's own input changes.
    virtual void rebuild() = 0;

private:
    QPointer<session::AppState> m_appState;
    model::PersistenceManager* m_persistence = nullptr;
};

} // namespace sorvel::library
