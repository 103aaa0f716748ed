/*
 * Keeps the app-wide state around one signed-in session: makes it from stored credentials at
 * start, replaces it at sign-in, and wipes store, credentials and account settings at sign-out.
 * Those three changes take turns through the flag m_changingAccount, which an AccountTurn lowers
 * at the end of its scope. The work runs in coroutines that may outlive this object, so they hold
 * a QPointer and test it after a wait before they touch members again. Favourite changes go to the
 * local store first, then to the player and the server.
 */
#include "Sorvel/session/AppState.h"

#include "Sorvel/model/Locations.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/playback/ImagePipeline.h"
#include "Sorvel/playback/Playback.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/LegacyCredentialItems.h"
#include "Sorvel/session/SessionKeys.h"
#include "Sorvel/session/SupportAndCache.h"
#include "server-client/Addresses.h"
#include "server-client/DecodingError.h"

#include <qcoro/qcorosignal.h>

#include <QPointer>

#include <stdexcept>

namespace sorvel::session {

using log::str;

namespace {

// Limit for the last push of pending changes, so that sign-out is not held up for long by the
// server.
constexpr int kSignOutPushTimeoutMs = 3000;

QDateTime now() { return QDateTime::currentDateTimeUtc(); }

} // namespace

// The two pointers are borrowed: both objects must outlive the environment and the AppState made
// from it. A directory that cannot be determined becomes an empty string, which clearCache() takes
// as nothing to clear.
AppStateEnvironment AppStateEnvironment::standard(model::PersistenceManager& persistence, model::Settings& settings)
{
    AppStateEnvironment environment;
    environment.session.persistence = &persistence;
    environment.session.settings = &settings;
    environment.session.downloads.dataDirectory = model::FileManager::userDataDirectory().value_or(QString{});
    environment.session.downloads.downloadsDirectory = model::FileManager::downloadsDirectory().value_or(QString{});
    environment.session.audioOutput = qEnvironmentVariable("SORVEL_AUDIO_OUTPUT");
    environment.session.publishMpris = true;
    environment.cacheDirectory = model::FileManager::cacheDirectory().value_or(QString{});
    environment.supportEmail = QStringLiteral(SORVEL_SUPPORT_EMAIL);
    return environment;
}

AppState::AppState(AppStateEnvironment environment, QObject* parent)
    : QObject{parent}
    , m_environment{std::move(environment)}
    , m_credentialStore{m_environment.keychainService}
    , m_log{log::logger("AppState")}
    , m_playSessionId{QUuid::createUuid()}
    , m_imageLibrary{std::make_unique<playback::SorvelImageLibrary>()}
    , m_images{std::make_unique<playback::ImagePipeline>(*m_imageLibrary)}
    , m_playback{std::make_unique<playback::Playback>(*m_environment.session.settings, m_environment.session.persistence)}
{
    Q_ASSERT(m_environment.session.persistence && m_environment.session.settings);
    // Filled in here because this object owns both values. makeSession() passes the same
    // environment to each session, so sessions that follow one another share the image pipeline
    // and the play session id.
    m_environment.session.images = m_images.get();
    m_environment.session.playSessionId = m_playSessionId;
}

AppState::~AppState()
{
    // The session's coordinator goes before the playback that follows it.
    m_playback->setManager(nullptr);
}

// Tells whether a sign-in is under way, not whether an account is signed in: start() raises it,
// and startNow() lowers it once the credentials have been read, found or not.
void AppState::setSignedIn(bool signingIn)
{
    if (m_signingIn == signingIn)
        return;
    m_signingIn = signingIn;
    emit signingInChanged();
}

void AppState::setAlertText(const QString& text)
{
    if (m_alertText == text)
        return;
    m_alertText = text;
    emit alertTextChanged();
}

void AppState::setShowForbiddenCollectionManagementAlert(bool show)
{
    if (m_forbiddenCollectionAlert == show)
        return;
    m_forbiddenCollectionAlert = show;
    emit showForbiddenCollectionManagementAlertChanged();
}

namespace {
// Shared body of the flag setters below. The signal goes out after the field has its new value, so
// a slot that reads it back sees the new state, and setting the same value again is silent.
template <class T, class Signal>
void assign(AppState* self, T& field, T value, Signal signal)
{
    if (field == value)
        return;
    field = std::move(value);
    emit(self->*signal)();
}

// Matches when both are empty or both hold tracks of the same id. Other fields are not compared,
// so a setter given the same track with other details neither stores it nor emits.
bool sameTrack(const std::optional<model::Track>& a, const std::optional<model::Track>& b)
{
    return a.has_value() == b.has_value() && (!a || a->id == b->id);
}
} // namespace

void AppState::setShowSettingsSheet(bool show) { assign(this, m_showSettingsSheet, show, &AppState::showSettingsSheetChanged); }
void AppState::setShowUpNextInspector(bool show) { assign(this, m_showUpNextInspector, show, &AppState::showUpNextInspectorChanged); }
void AppState::setShowNowPlayingSheet(bool show) { assign(this, m_showNowPlayingSheet, show, &AppState::showNowPlayingSheetChanged); }

void AppState::setShowAddToPlaylistSheetForTrack(std::optional<model::Track> track)
{
    if (sameTrack(m_addToPlaylistTrack, track))
        return;
    m_addToPlaylistTrack = std::move(track);
    emit showAddToPlaylistSheetForTrackChanged();
}

void AppState::setShowTrackInfoSheet(std::optional<model::Track> track)
{
    if (sameTrack(m_trackInfoTrack, track))
        return;
    m_trackInfoTrack = std::move(track);
    emit showTrackInfoSheetChanged();
}

void AppState::closeNavigationSheets()
{
    setShowSettingsSheet(false);
    setShowNowPlayingSheet(false);
}

// Builds a session without making it the current one; adoptSession() does that. With this object
// as the connection's context, Qt drops the handler when it goes. The captured raw pointer is
// compared with m_session first and called through only when they match.
std::unique_ptr<SessionState> AppState::makeSession(client::Credentials credentials)
{
    const QUuid deviceId = m_environment.session.settings->value(model::keys::deviceId);
    auto session = std::make_unique<SessionState>(std::move(credentials), deviceId, m_environment.session);
    SessionState* created = session.get();
    connect(
        session->syncManager(), &SyncManager::fullSyncFinished, this, [this, created](SyncOutcome outcome, const QString& errorText) {
            // Recorded before any return below, since startAndSync() reads it after its sync to
            // decide whether the first one is done.
            m_lastFullSyncSucceeded = outcome == SyncOutcome::Succeeded;
            // Every run of this session is followed by the marked downloads, also one that could
            // not reach the server: the transfers try on their own. A session that ended has none.
            if (m_session.get() == created)
                created->resumeMarkedDownloads();
            if (outcome == SyncOutcome::FailedQuietly)
                return; // an unreachable server is no error to show
            // Success clears the text. A quiet failure has already returned, so an earlier error
            // text stays until a later run succeeds or fails with another.
            const QString text = outcome == SyncOutcome::Succeeded ? QString{} : errorText;
            if (text != m_syncError) {
                m_syncError = text;
                emit syncErrorChanged();
            }
            // The first-sync screen shows its own failure; later the window's alert says why.
            if (!text.isEmpty() && m_session.get() == created && m_environment.session.settings->value(keys::initialSyncCompletedAt))
                setAlertText(tr("The library could not be synced. %1").arg(text));
        });
    return session;
}

// The assignment to m_session destroys the former session, so the playback must have let go of it
// by then. The like handler is in place before sessionStateChanged goes out, and listeners know
// the new session before its saved queue is restored.
void AppState::adoptSession(std::unique_ptr<SessionState> session)
{
    // The playback leaves the old coordinator before it goes.
    m_playback->setManager(session ? &session->playbackManager() : nullptr);
    m_session = std::move(session);
    if (m_session) {
        // The like command (MPRIS, our bus interface) is the track's favourite toggle.
        m_session->playbackManager().setLikeHandler([this](const QString& trackId) {
            // The id is enough, because toggleFavorite() reads the current flag from the stored
            // row. Its task is not awaited and runs on by itself.
            model::Track track;
            track.id = trackId;
            toggleFavorite(track);
        });
    }
    emit sessionStateChanged();
    // Tested afresh, as a slot of the signal may have ended the session.
    if (m_session)
        m_session->restorePlaybackQueue();
}

// ---- Credentials

QCoro::Task<std::optional<client::Credentials>> AppState::readCredentials()
{
    std::optional<client::Credentials> credentials;
    // Both failures are logged and leave the result empty, so the search goes on with the older
    // items as if nothing had been stored.
    try {
        credentials = co_await m_credentialStore.load();
    } catch (const client::KeychainError& e) {
        SLOG(m_log, error, "reading the stored credentials failed", {{"error", e.what()}});
    } catch (const client::DecodingError& e) {
        SLOG(m_log, error, "the stored credentials do not decode", {{"error", e.what()}});
    }
    if (credentials)
        co_return credentials;
    // Earlier versions kept the account in three items; move it into the one item the next launch reads.
    const LegacyCredentialItems legacyItems{m_environment.keychainService};
    auto legacy = co_await legacyItems.load();
    if (!legacy)
        co_return std::nullopt;
    // A failed save costs only the move into the new item: the credentials are still returned and
    // this run can use them.
    try {
        co_await m_credentialStore.save(*legacy);
    } catch (const std::exception& e) {
        SLOG(m_log, error, "storing the credentials of the older items failed", {{"error", e.what()}});
    }
    co_return legacy;
}

// ---- Start, sign-in, sign-out

QCoro::Task<> AppState::waitForAccountTurn()
{
    QPointer self{this};
    // A loop rather than a single wait: the signal reaches every waiter, the first to resume
    // raises the flag, and the others must find it raised and wait again. Nothing suspends between
    // the last test and raising the flag, so two waiters cannot both get through.
    while (m_changingAccount) {
        co_await qCoro(this, &AppState::accountChangeEnded);
        if (!self)
            co_return;
    }
    // The caller now holds the turn and must hand it to an AccountTurn at once, or later account
    // changes would wait for good.
    m_changingAccount = true;
}

AppState::AccountTurn::~AccountTurn()
{
    if (!m_app)
        return;
    // The flag falls before the signal, because waiters test it as they wake. Being in a
    // destructor, this also happens on an early co_return or an exception.
    m_app->m_changingAccount = false;
    emit m_app->accountChangeEnded();
}

QCoro::Task<> AppState::start()
{
    QPointer self{this};
    // Raised before the wait, so it already shows while another account change is finishing.
    setSignedIn(true);
    // A sign-out under way would otherwise find no session yet and this start make one of the
    // credentials it removes.
    co_await waitForAccountTurn();
    if (!self)
        co_return;
    const AccountTurn turn{self};
    co_await startNow();
}

// Runs while start() holds the account turn. Without credentials it makes no session but still
// emits authChanged, so listeners learn the outcome either way.
QCoro::Task<> AppState::startNow()
{
    QPointer self{this};
    auto credentials = co_await readCredentials();
    if (!self)
        co_return;
    // A sign-in that came first already made the session of these credentials; a second one would
    // run beside it until the first is dropped, its player holding the media keys.
    if (credentials && !m_session)
        adoptSession(makeSession(*credentials));
    setSignedIn(false);
    emit authChanged();
    // The alternate address is applied only when it still is one of this server's known addresses.
    const auto alternate = m_environment.session.settings->value(model::keys::alternateServerUrl);
    // An address that is no longer known is passed over here but stays in the settings.
    if (m_session && alternate) {
        for (const auto& server : m_environment.session.persistence->store().reads().alternateServers()) {
            if (server.url && QUrl{*server.url} == *alternate) {
                m_session->setActiveHostname(*alternate);
                break;
            }
        }
    }
}

// After start() it does nothing without a session; otherwise it runs the pending migration and
// then either a refresh or a full sync.
QCoro::Task<> AppState::startAndSync()
{
    QPointer self{this};
    co_await start();
    if (!self || !m_session)
        co_return;
    model::Settings& settings = *m_environment.session.settings;
    SessionState* session = m_session.get();
    if (!settings.value(model::keys::migratedTrackDownloadToMarkedForDownloadAt)) {
        // Marked done only once it worked, so a failed update is tried again at the next start.
        const bool migrated = co_await session->syncManager()->migrateTrackDownloadToMarkedForDownloadAt();
        if (migrated)
            settings.setValue(model::keys::migratedTrackDownloadToMarkedForDownloadAt, true);
        if (!self || m_session.get() != session)
            co_return;
    }
    const bool firstSyncDone = settings.value(keys::initialSyncCompletedAt).has_value();
    const bool noLibraryEnabled = m_environment.session.persistence->store().reads().enabledLibraryIds().isEmpty();
    // The short refresh needs all three: a first full sync done, at least one enabled library, and
    // syncing at start switched off. With that setting off but no library enabled, for example,
    // the full sync still runs.
    if (firstSyncDone && !noLibraryEnabled && !settings.value(model::keys::syncWhenAppStarts)) {
        co_await session->syncManager()->refresh();
        co_return;
    }
    // Lowered first, so that a success left from an earlier run cannot count for this one; the
    // handler in makeSession() raises it. Without a success the first-sync time stays unset and
    // the next start syncs in full again.
    m_lastFullSyncSucceeded = false;
    co_await session->syncManager()->sync();
    if (!self || m_session.get() != session)
        co_return;
    if (m_lastFullSyncSucceeded && !firstSyncDone)
        settings.setValue(keys::initialSyncCompletedAt, std::optional{now()});
}

void AppState::launch()
{
    // The pointer is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures would go with the temporary lambda at the first suspension. Nobody
    // awaits this task, so errors are logged inside it, with a logger that does not need this
    // object.
    [](QPointer<AppState> self) -> QCoro::Task<> {
        try {
            if (self)
                co_await self->startAndSync();
        } catch (const std::exception& e) {
            log::logger("AppState")->error("start-up failed: {}", e.what());
        }
    }(this);
}

QCoro::Task<> AppState::endSession()
{
    if (!m_session)
        co_return;
    // Taken out of the member first, so that everyone sees no session while its jobs are being
    // cancelled and a second call returns at once. The local keeps it alive until the wait is
    // over. No member is used after that wait, so no QPointer is needed.
    auto session = std::move(m_session);
    m_playback->setManager(nullptr);
    emit sessionStateChanged();
    // Its jobs end before its client and store connection go, so no request of it is left running.
    co_await session->syncManager()->cancelAll();
}

QCoro::Task<> AppState::signIn(client::Credentials credentials)
{
    client::refuseUserInfo(credentials.serverUrl); // never stored, logged or used
    QPointer self{this};
    // A sign-out under way still wipes what belongs to the last account: the new session starts after it.
    // The wait is written out here rather than awaited from waitForAccountTurn(): with one more coroutine
    // awaited inside, GCC 12 destroyed the credentials a caller passes in its co_await twice.
    while (m_changingAccount) {
        co_await qCoro(this, &AppState::accountChangeEnded);
        if (!self)
            co_return;
    }
    m_changingAccount = true;
    const AccountTurn turn{self};
    // A failed save does not stop the sign-in, since the session is made from the credentials in
    // memory.
    try {
        co_await m_credentialStore.save(credentials);
    } catch (const std::exception& e) {
        SLOG(m_log, error, "storing the credentials failed", {{"error", e.what()}});
    }
    if (!self)
        co_return;
    // The old session is gone, jobs included, before the new one is made, so the two never
    // overlap.
    co_await endSession();
    if (!self)
        co_return;
    // It was chosen for the former session, and startNow() would otherwise consider it for the new
    // one.
    m_environment.session.settings->remove(model::keys::alternateServerUrl);
    adoptSession(makeSession(std::move(credentials)));
    emit authChanged();
}

QCoro::Task<> AppState::signOut()
{
    QPointer self{this};
    co_await waitForAccountTurn();
    if (!self)
        co_return;
    const AccountTurn turn{self};
    co_await signOutNow();
}

// Runs while signOut() holds the account turn. The order counts: playback pauses, jobs end,
// pending changes are pushed, and only then are the store, the credentials and the session
// removed. A failed wipe or removal is logged and shown, and the remaining steps still run.
QCoro::Task<> AppState::signOutNow()
{
    QPointer self{this};
    m_log->info("signOut");
    if (m_session) {
        m_session->playbackManager().yield(playback::PlayerCommand::pause());
        if (m_environment.pausePlayback)
            m_environment.pausePlayback();
        SyncManager* sync = m_session->syncManager();
        // Running jobs end before the wipe, as one still writing could put rows back into the
        // emptied store.
        co_await sync->cancelAll();
        if (!self)
            co_return;
        // Changes the server has not seen yet would otherwise be lost with the store.
        if (m_session)
            co_await m_session->syncManager()->pushRemoteEventsBriefly(kSignOutPushTimeoutMs);
        if (!self)
            co_return;
    }
    // Kept as text because co_await is not allowed inside a catch handler, and the recovery has to
    // wait for endSession().
    std::optional<QString> wipeFailure;
    try {
        m_environment.session.persistence->deleteAll();
    } catch (const std::exception& e) {
        wipeFailure = QString::fromUtf8(e.what());
    }
    if (wipeFailure) {
        // Nothing of the account may stay behind: start over with an empty store. The session's own
        // connection must be closed before the file is replaced.
        co_await endSession();
        if (!self)
            co_return;
        try {
            m_environment.session.persistence->recreate();
        } catch (const std::exception& e) {
            *wipeFailure += QStringLiteral("; starting over with an empty store failed too: ") + QString::fromUtf8(e.what());
        }
        m_log->error("signOut: wiping the store failed: {}", str(*wipeFailure));
        setAlertText(tr("The library could not be removed from this computer: %1").arg(*wipeFailure));
    }
    if (m_environment.resetSpotlightIndex)
        m_environment.resetSpotlightIndex();

    // Collects the failures of both removals, so the older items are tried even when the first
    // removal fails.
    QStringList keychainFailures;
    try {
        co_await m_credentialStore.remove();
    } catch (const std::exception& e) {
        keychainFailures << QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    const LegacyCredentialItems legacyItems{m_environment.keychainService};
    if (!co_await legacyItems.remove())
        keychainFailures << QStringLiteral("an item of an earlier version could not be removed");
    if (!self)
        co_return;
    if (!keychainFailures.isEmpty()) {
        m_log->error("signOut: removing the stored credentials failed: {}", str(keychainFailures.join(u"; ")));
        setAlertText(tr("The stored sign-in could not be removed: %1").arg(keychainFailures.join(u"; ")));
    }

    m_environment.session.settings->remove(model::keys::alternateServerUrl);
    // Without this time startAndSync() treats the next account's sync as its first and runs it in
    // full.
    m_environment.session.settings->remove(keys::initialSyncCompletedAt);
    // Returns at once when the failed wipe above has already ended the session.
    co_await endSession();
    if (!self)
        co_return;
    // Only once the player is gone: it saves its queue as it stops. The next account starts with none.
    m_environment.session.settings->remove(model::keys::playbackQueueSnapshot);
    emit authChanged();
}

// ---- Favourites and ignore

QCoro::Task<> AppState::pushRemoteEvents()
{
    if (!m_session)
        co_return;
    co_await m_session->syncManager()->syncRemoteEvents();
}

// Local first: the row is changed and the player told before the server is contacted, so the
// change does not wait for the network. For a track the signal comes last, after the push has
// ended.
QCoro::Task<> AppState::changeFavorite(model::Entity entity, QString id, bool favorite)
{
    QPointer self{this};
    if (!m_environment.session.persistence->store().localEdits().setFavorite(entity, id, favorite, now()))
        co_return; // the row is gone: nothing to change or send
    if (entity == model::Entity::Track && m_session)
        m_session->playbackManager().favoriteDidChange(id, favorite);
    co_await pushRemoteEvents();
    if (self && entity == model::Entity::Track)
        emit trackFavoriteChanged(id, favorite);
}

// Without an id there is no row to change, and the call ends without effect, as the other
// overloads do.
QCoro::Task<> AppState::favorite(model::Album album)
{
    if (album.id)
        co_await changeFavorite(model::Entity::Album, *album.id, true);
}

QCoro::Task<> AppState::unfavorite(model::Album album)
{
    if (album.id)
        co_await changeFavorite(model::Entity::Album, *album.id, false);
}

QCoro::Task<> AppState::favorite(model::Track track)
{
    if (track.id)
        co_await changeFavorite(model::Entity::Track, *track.id, true);
}

QCoro::Task<> AppState::unfavorite(model::Track track)
{
    if (track.id)
        co_await changeFavorite(model::Entity::Track, *track.id, false);
}

// Changes the local store only and pushes nothing to the server. The bare co_return makes this a
// coroutine, so it can be awaited like favorite().
QCoro::Task<> AppState::ignore(model::Track track)
{
    if (track.id)
        m_environment.session.persistence->store().localEdits().setIgnored(*track.id, true);
    co_return;
}

QCoro::Task<> AppState::unignore(model::Track track)
{
    if (track.id)
        m_environment.session.persistence->store().localEdits().setIgnored(*track.id, false);
    co_return;
}

// Gives the player the flag the store holds now. toggleFavorite() calls this after a failure too,
// so that the player agrees with the store however far the change got. A track without a row
// changes nothing.
void AppState::mirrorFavorite(const QString& trackId)
{
    if (!m_session)
        return;
    try {
        if (const auto track = store().reads().track(trackId))
            m_session->playbackManager().favoriteDidChange(trackId, track->isFavorite);
    } catch (const std::exception& e) {
        SLOG(m_log, error, "the favourite flag could not be read", {{"trackId", str(trackId)}, {"error", e.what()}});
    }
}

QCoro::Task<> AppState::toggleFavorite(model::Album album)
{
    static const auto log = log::logger("Album");
    try {
        // The stored row decides, not the flag in the argument, which may be out of date: an album
        // passed as no favourite but stored as one is unfavourited. Without a row the argument
        // itself goes to favorite().
        const auto stored = album.id ? store().reads().album(*album.id) : std::nullopt;
        if (stored && stored->isFavorite)
            co_await unfavorite(*stored);
        else
            co_await favorite(stored.value_or(album));
    } catch (const std::exception& e) {
        log->error("toggleFavorite error={}", e.what());
    }
}

QCoro::Task<> AppState::toggleFavorite(model::Track track)
{
    static const auto log = log::logger("Track");
    // Needed for the call at the end, which comes after waits this object may not survive; the
    // logger is static for the same reason.
    QPointer self{this};
    try {
        const auto stored = track.id ? store().reads().track(*track.id) : std::nullopt;
        if (stored && stored->isFavorite)
            co_await unfavorite(*stored);
        else
            co_await favorite(stored.value_or(track));
    } catch (const std::exception& e) {
        log->error("toggleFavorite error={}", e.what());
    }
    if (self && track.id)
        mirrorFavorite(*track.id);
}

QCoro::Task<> AppState::toggleIgnore(model::Track track)
{
    static const auto log = log::logger("Track");
    try {
        const auto stored = track.id ? store().reads().track(*track.id) : std::nullopt;
        if (stored && stored->isIgnored)
            co_await unignore(*stored);
        else
            co_await ignore(stored.value_or(track));
    } catch (const std::exception& e) {
        log->error("toggleIgnore error={}", e.what());
    }
}

// ---- Support mail and cache

std::optional<QUrl> AppState::supportMailUrl() const
{
    const auto version = m_environment.session.settings->value(model::keys::serverVersion);
    // The qualifier is needed, because the member function of the same name hides the free one
    // here.
    return session::supportMailUrl(m_environment.supportEmail,
                                   currentSupportMailFacts(version ? std::optional{version->description()} : std::nullopt));
}

void AppState::clearCache()
{
    m_log->info("clearCache");
    if (m_environment.cacheDirectory.isEmpty())
        return;
    // The result is an error text, empty on success. A failure is logged and reported but raises
    // no alert.
    if (const auto error = clearCacheFolder(m_environment.cacheDirectory)) {
        m_log->error("Failed to clear cache directory: {}", str(*error));
        m_environment.session.reporting.capture(std::runtime_error("Failed to clear cache directory: " + error->toStdString()));
    }
}

} // namespace sorvel::session
