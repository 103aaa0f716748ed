#pragma once
// What the new collection and new playlist sheets do: the typed name (sent exactly as typed), the
// public switch of a playlist, and the creation through the application state. Idle -> working ->
// closed on success, or back to idle with the error shown; the sheet never closes on a failure. Main
// thread.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

#include "Sorvel/model/LiveQueryModel.h"
#include "Sorvel/session/AppState.h"

namespace sorvel::library {

class CreateFormController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(bool isPublic READ isPublic WRITE setPublic NOTIFY isPublicChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool working READ working NOTIFY stateChanged)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY canCreateChanged)
    Q_PROPERTY(QString title READ title NOTIFY kindChanged)
    Q_PROPERTY(QString errorTitle READ errorTitle NOTIFY kindChanged)
    Q_PROPERTY(bool errorShown READ errorShown NOTIFY errorChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorChanged)
    /// A stored playlist (collection) already has the typed name, ignoring case, accents and the spaces
    /// around it: the sheet says so under the field, and still creates.
    Q_PROPERTY(bool nameTaken READ nameTaken NOTIFY nameTakenChanged)
    Q_PROPERTY(QString nameTakenText READ nameTakenText NOTIFY kindChanged)
public:
    enum class Kind { Collection, Playlist };
    Q_ENUM(Kind)
    enum class State { Idle, Working, Closed };
    Q_ENUM(State)
    /// Makes the item; throws its failure. Without one set, the application state's create operations.
    using Creator = std::function<QCoro::Task<>(QString name, bool isPublic)>;

    explicit CreateFormController(QObject* parent = nullptr);
    ~CreateFormController() override;

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    void setAppState(session::AppState* appState);
    /// Looks names up in this store (tests; else the application state's).
    void setPersistence(model::PersistenceManager* persistence);
    /// Replaces the application state's operations (tests).
    void setCreator(Creator creator) { m_creator = std::move(creator); }

    QString name() const { return m_name; }
    void setName(const QString& name);
    bool isPublic() const { return m_public; }
    void setPublic(bool isPublic);
    State state() const { return m_state; }
    bool working() const { return m_state == State::Working; }
    bool canCreate() const { return !m_name.isEmpty() && m_state == State::Idle; }
    QString title() const;
    QString errorTitle() const;
    bool errorShown() const { return m_errorShown; }
    QString errorText() const { return m_errorText; }
    bool nameTaken() const { return m_sameName && m_sameName->count() > 0; }
    QString nameTakenText() const;

    /// Starts the creation with the name as typed; nothing while the name is empty or a creation runs.
    Q_INVOKABLE void create();
    /// Closes the sheet without a request (not while one runs).
    Q_INVOKABLE void cancel();
    /// Hides the error; the form is ready again with what was typed.
    Q_INVOKABLE void dismissError();
    /// A new presentation: empty name, switch off, no error.
    Q_INVOKABLE void reset();

signals:
    void kindChanged();
    void appStateChanged();
    void nameChanged();
    void isPublicChanged();
    void stateChanged();
    void canCreateChanged();
    void errorChanged();
    void nameTakenChanged();
    /// The sheet should close: the item was made, or the user cancelled.
    void closeRequested();

private:
    QCoro::Task<> run(QString name, bool isPublic);
    void setState(State state);
    void fail(const QString& description);
    model::PersistenceManager* persistence() const;
    /// Looks the typed name up again (in the background, as the live lists read).
    void lookUpName();

    Kind m_kind = Kind::Collection;
    QPointer<session::AppState> m_appState;
    Creator m_creator;
    QString m_name;
    bool m_public = false;
    State m_state = State::Idle;
    bool m_errorShown = false;
    QString m_errorText;
    model::PersistenceManager* m_persistence = nullptr;
    std::unique_ptr<model::LiveQueryModel> m_sameName; // the stored items with the typed name
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace sorvel::library
