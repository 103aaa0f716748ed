#pragma once
// Where a library screen's view model reads: the application state in the app (its store and settings),
// or a store and settings file of their own in tests. Subclasses rebuild their lists when it changes.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace sorvel::model {
class PersistenceManager;
class Settings;
} // namespace sorvel::model
#include "Sorvel/session/AppState.h"

namespace sorvel::library {

class ScreenSources : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    using QObject::QObject;

    void setAppState(session::AppState* appState);
    session::AppState* appState() const { return m_appState.data(); }
    /// Reads from these from now on (tests; QML sets appState instead).
    void setSources(model::PersistenceManager* persistence, model::Settings* settings);

    model::PersistenceManager* persistence() const { return m_persistence; }
    model::Settings* settings() const { return m_settings; }

    /// A counted text ("%n album(s)", marked with QT_TRANSLATE_N_NOOP("Counts", ...)) in its plural form.
    static QString countText(qint64 count, const char* text);

signals:
    void appStateChanged();

protected:
    /// The sources changed (either may be null): build the lists anew.
    virtual void rebuild() = 0;
    /// Connects to the settings keys this screen follows; each connection goes through keep().
    virtual void followSettings(model::Settings& settings) { Q_UNUSED(settings); }
    /// Holds a connection made by followSettings() until the sources change.
    void keep(const QMetaObject::Connection& connection) { m_settingsConnections.push_back(connection); }

private:
    QPointer<session::AppState> m_appState;
    model::PersistenceManager* m_persistence = nullptr;
    model::Settings* m_settings = nullptr;
    std::vector<QMetaObject::Connection> m_settingsConnections;
};

} // namespace sorvel::library
