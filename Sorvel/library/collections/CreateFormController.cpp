/*
 * Drives a form that creates a playlist or a collection, with a live check for records of the same
 * name. create() moves the state from Idle to Working and starts run(), which awaits m_creator or
 * the app state. Success ends in Closed with closeRequested; failure goes through fail() back to
 * Idle with the error shown. Changes of name, kind or store run lookUpName(), whose result informs
 * the user but does not hold back create().
 */
#include "Sorvel/library/collections/CreateFormController.h"

#include "Sorvel/model/LibraryRequests.h"
#include "Sorvel/session/AppState.h"
#include "SorvelLog/Log.h"

#include <cstdio>
#include <exception>

namespace sorvel::library {

CreateFormController::CreateFormController(QObject* parent) : QObject(parent) {}

// run() holds its own copy of this flag, so it can still read it after the controller is gone.
CreateFormController::~CreateFormController() { *m_alive = false; }

void CreateFormController::setKind(Kind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    // The list is typed by kind, and lookUpName() reuses one that exists, so it must be dropped
    // before the lookup.
    m_sameName.reset();
    emit kindChanged();
    lookUpName();
}

void CreateFormController::setAppState(session::AppState* appState)
{
    if (appState == m_appState)
        return;
    m_appState = appState;
    // The old list reads the former store; a new request alone would not move it to the new one.
    m_sameName.reset();
    emit appStateChanged();
    lookUpName();
}

void CreateFormController::setPersistence(model::PersistenceManager* persistence)
{
    if (persistence == m_persistence)
        return;
    m_persistence = persistence;
    m_sameName.reset();
    lookUpName();
}

model::PersistenceManager* CreateFormController::persistence() const
{
    // A persistence set directly wins over the app state's.
    if (m_persistence)
        return m_persistence;
    return m_appState ? &m_appState->persistence() : nullptr;
}

void CreateFormController::lookUpName()
{
    model::PersistenceManager* store = persistence();
    // Compared again at the end, because dropping or making a list can change the answer without a
    // countChanged reaching this object.
    const bool was = nameTaken();
    // A name of spaces alone is not looked up, and dropping the list takes back an earlier
    // warning.
    if (!store || m_name.trimmed().isEmpty()) {
        m_sameName.reset();
    } else {
        const bool playlist = m_kind == Kind::Playlist;
        model::FetchRequest request = playlist ? model::requests::playlistsNamed(m_name) : model::requests::collectionsNamed(m_name);
        if (m_sameName) {
            m_sameName->setRequest(std::move(request));
        } else {
            const QHash<int, QByteArray> none;
            if (playlist)
                m_sameName = std::make_unique<model::RecordListModel<model::Playlist>>(
                    *store, std::move(request), none, [](const model::Playlist&, int) { return QVariant{}; });
            else
                m_sameName = std::make_unique<model::RecordListModel<model::Collection>>(
                    *store, std::move(request), none, [](const model::Collection&, int) { return QVariant{}; });
            connect(m_sameName.get(), &model::LiveQueryModel::countChanged, this, &CreateFormController::nameTakenChanged);
        }
    }
    if (was != nameTaken())
        emit nameTakenChanged();
}

QString CreateFormController::nameTakenText() const
{
    return m_kind == Kind::Collection ? tr("A collection with this name already exists.")
                                      : tr("A playlist with this name already exists.");
}

void CreateFormController::setName(const QString& name)
{
    if (name == m_name)
        return;
    // Taken before the name changes, so canCreateChanged is emitted only when the answer flips, as
    // from an empty name to "a".
    const bool could = canCreate();
    m_name = name;
    emit nameChanged();
    if (could != canCreate())
        emit canCreateChanged();
    lookUpName();
}

void CreateFormController::setPublic(bool isPublic)
{
    if (isPublic == m_public)
        return;
    m_public = isPublic;
    emit isPublicChanged();
}

QString CreateFormController::title() const { return m_kind == Kind::Collection ? tr("New collection") : tr("New playlist"); }

QString CreateFormController::errorTitle() const
{
    return m_kind == Kind::Collection ? tr("Could not create collection") : tr("Could not create playlist");
}

void CreateFormController::setState(State state)
{
    if (state == m_state)
        return;
    const bool could = canCreate();
    m_state = state;
    emit stateChanged();
    if (could != canCreate())
        emit canCreateChanged();
}

void CreateFormController::create()
{
    // Refusing every state but Idle keeps a second press from starting another creation beside the
    // running one.
    if (m_name.isEmpty() || m_state != State::Idle)
        return;
    setState(State::Working);
    // The public flag counts for playlists only; one left set from before a change of kind is
    // ignored.
    run(m_name, m_kind == Kind::Playlist && m_public);
}

// The name is taken by value, so the coroutine keeps its own copy while the form's name may
// change.
QCoro::Task<> CreateFormController::run(QString name, bool isPublic)
{
    // Copied before the first wait: once resumed, the controller may be gone, and only locals may
    // be used until the flag is checked.
    const auto alive = m_alive;
    const Kind kind = m_kind;
    QString failure;
    try {
        if (m_creator) {
            co_await m_creator(name, isPublic);
        } else {
            QPointer<session::AppState> app = m_appState;
            // A missing app state joins the ordinary failure path through the catch below.
            if (!app)
                throw session::NotSignedInError{};
            if (kind == Kind::Collection)
                co_await app->create(name);
            else
                co_await app->create(name, isPublic);
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        // A null failure means success, so an exception without text still needs a message.
        if (failure.isEmpty())
            failure = tr("Unknown error");
    }
    // The standard-output line is written even when the sheet has gone meanwhile.
    if (!failure.isNull()) {
        const QByteArray line = (kind == Kind::Collection ? QByteArrayLiteral("failed to create collection ")
                                                          : QByteArrayLiteral("failed to create playlist "))
                                + failure.toUtf8() + '\n';
        std::fputs(line.constData(), stdout);
        std::fflush(stdout);
    }
    // What follows touches members, so a destroyed controller ends the coroutine here.
    if (!*alive)
        co_return;
    if (failure.isNull()) {
        setState(State::Closed);
        emit closeRequested();
    } else {
        fail(failure);
    }
}

void CreateFormController::fail(const QString& description)
{
    m_errorText = description;
    m_errorShown = true;
    emit errorChanged();
    // Comes last, so the error is already in place when the form allows another try.
    setState(State::Idle);
}

void CreateFormController::cancel()
{
    if (m_state == State::Working)
        return;
    emit closeRequested();
}

void CreateFormController::dismissError()
{
    if (!m_errorShown)
        return;
    m_errorShown = false;
    m_errorText.clear();
    emit errorChanged();
}

void CreateFormController::reset()
{
    // Resetting to Idle during a creation would let create() start a second one.
    if (m_state == State::Working)
        return;
    // Goes through the setters so that bound controls hear of each change; the kind is kept.
    setName(QString{});
    setPublic(false);
    dismissError();
    setState(State::Idle);
}

} // namespace sorvel::library
