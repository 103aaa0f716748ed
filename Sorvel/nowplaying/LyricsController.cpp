/*
 * Decides what the lyrics window shows, running one fetch coroutine for each opening or track
 * change while it is active. A fetch checks the server version, then the session's cache, then
 * asks the server, and ends in show(), which builds a new LyricsModel or sets Fail. m_generation
 * ties both ends together: start() raises it, and show() drops a result that carries an older
 * number.
 */
#include "Sorvel/nowplaying/LyricsController.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/playback/SorvelLyricsLibrary.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/session/SessionState.h"
#include "SorvelLog/Log.h"
#include "server-client/Client.h"

namespace sorvel::nowplaying {
namespace {

const auto& controllerLog()
{
    static const auto log = log::logger("LyricsController");
    return log;
}

} // namespace

// The lambdas keep a plain pointer to appState, so it must outlive the environment. Version and
// session are read anew at each fetch, so signing in or out needs no new controller.
LyricsEnvironment LyricsEnvironment::of(session::AppState& appState, std::function<void(double)> seek, TranslationSetup translation)
{
    LyricsEnvironment environment;
    environment.serverVersion = [app = &appState] { return app->settings().value(model::keys::serverVersion); };
    environment.sources = [app = &appState]() -> std::optional<LyricsSources> {
        auto* session = app->sessionState();
        if (!session)
            return std::nullopt;
        return LyricsSources{&session->lyricsLibrary(), session->client()};
    };
    environment.seek = std::move(seek);
    environment.translation = std::move(translation);
    return environment;
}

LyricsController::LyricsController(LyricsEnvironment environment, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
}

LyricsController::~LyricsController() = default;

void LyricsController::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
    // A closed window keeps nothing; opening it again starts over.
    m_state = State::Pending;
    m_model.reset();
    // Closing raises the number too, so a reply still under way is outdated when it comes. The
    // first opening goes from 0 to 1 here and start() makes it 2; closing makes it 3, and the
    // reply carrying 2 is dropped.
    ++m_generation;
    emit stateChanged();
    if (m_active)
        start();
}

void LyricsController::setTrackId(const QString& trackId)
{
    if (trackId == m_trackId)
        return;
    m_trackId = trackId;
    if (m_active)
        start();
}

void LyricsController::start() { fetch(m_trackId, ++m_generation); }

QCoro::Task<> LyricsController::fetch(QString trackId, quint64 generation)
{
    // The controller can be destroyed while the server is awaited; this pointer then reads null.
    // trackId is a copy for a similar reason: m_trackId may have moved on by then.
    QPointer<LyricsController> self(this);
    const auto version = m_environment.serverVersion ? m_environment.serverVersion() : std::nullopt;
    // An older server has no lyrics endpoint: neither the cache nor the server is asked.
    if (!version || *version < kFirstVersionWithLyrics || trackId.isEmpty()) {
        show(generation, std::nullopt);
        emit fetchFinished(trackId);
        co_return;
    }
    const auto sources = m_environment.sources ? m_environment.sources() : std::nullopt;
    if (!sources || !sources->library || !sources->client) {
        show(generation, std::nullopt);
        emit fetchFinished(trackId);
        co_return;
    }
    if (auto cached = sources->library->cachedLyrics(trackId)) {
        show(generation, std::move(cached));
        emit fetchFinished(trackId);
        co_return;
    }
    std::optional<client::TrackLyricsItem> fetched;
    // The session's client is held until the reply, even if the session ends meanwhile.
    const std::shared_ptr<client::Client> client = sources->client;
    try {
        fetched = co_await client->lyrics(trackId);
    } catch (const std::exception& e) {
        controllerLog()->error("Failed to fetch lyrics (trackId={}, error={})", trackId.toStdString(), e.what());
    }
    // Stored even when the track changed meanwhile: the next visit shows it from the cache.
    if (fetched && sources->library)
        sources->library->store(*fetched, trackId);
    if (!self)
        co_return;
    self->show(generation, std::move(fetched));
    emit self->fetchFinished(trackId);
}

void LyricsController::show(quint64 generation, std::optional<client::TrackLyricsItem> item)
{
    // A later fetch (another track, or the window opened again) owns what shows.
    if (generation != m_generation)
        return;
    if (item) {
        // The deleter is deleteLater, so the earlier model outlives this call and is still there
        // while stateChanged moves the view to the new one.
        m_model.reset(new LyricsModel(std::move(*item), m_environment.translation));
        connect(m_model.get(), &LyricsModel::seekRequested, this, [this](double seconds) {
            if (m_environment.seek)
                m_environment.seek(seconds);
        });
        m_state = State::Success;
    } else {
        m_model.reset();
        m_state = State::Fail;
    }
    // Sent even from Success to Success, because the lyrics property shares this signal and its
    // model is new.
    emit stateChanged();
}

} // namespace sorvel::nowplaying
