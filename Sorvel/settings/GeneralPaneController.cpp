/*
 * Passes the sync and stream cache settings to the pane and runs a manual sync. The setters only
 * write to the settings, whose change signals then raise the pane's own, so a change made
 * elsewhere shows in the same way. A manual sync is a coroutine that awaits the sync and then
 * resumes the marked downloads, after checking that both the pane and its session still exist.
 */
#include "Sorvel/settings/GeneralPaneController.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/session/SessionState.h"

#include <QLocale>

#include <algorithm>
#include <vector>

namespace sorvel::settings {

namespace {

GeneralPaneController::Actions sessionActions(session::SessionState* session)
{
    const QPointer<session::SessionState> live{session};
    // This lambda is a coroutine: its captures live in the function object, not in the coroutine
    // frame, so that object has to stay alive until the sync is done.
    return {[live]() -> QCoro::Task<> {
                if (live)
                    co_await live->syncManager()->sync();
            },
            [live] {
                if (live)
                    live->resumeMarkedDownloads();
            }};
}

QString byteCountText(qint64 bytes) { return QLocale{}.formattedDataSize(bytes, 0, QLocale::DataSizeTraditionalFormat); }

QVariantList cacheChoicesWith(qint64 current)
{
    constexpr qint64 mebibyte = qint64(1) << 20;
    std::vector<qint64> sizes{256 * mebibyte, 512 * mebibyte, 1024 * mebibyte, 2048 * mebibyte, 5120 * mebibyte, 10240 * mebibyte};
    // A stored size that is not among the fixed ones goes in at its sorted place: 3072 MiB lands
    // between 2048 and 5120. Zero or less adds nothing.
    if (current > 0 && std::find(sizes.begin(), sizes.end(), current) == sizes.end())
        sizes.insert(std::lower_bound(sizes.begin(), sizes.end(), current), current);
    QVariantList choices;
    for (const qint64 bytes : sizes)
        choices.append(QVariantMap{{QStringLiteral("bytes"), bytes}, {QStringLiteral("text"), byteCountText(bytes)}});
    return choices;
}

} // namespace

GeneralPaneController::GeneralPaneController(model::Settings& settings, session::SessionState* session, QObject* parent)
    : GeneralPaneController{settings, session, sessionActions(session), parent}
{
}

GeneralPaneController::GeneralPaneController(model::Settings& settings, QObject* session, Actions actions, QObject* parent)
    : QObject{parent}
    , m_settings{settings}
    , m_session{session}
    , m_actions{std::move(actions)}
{
    connect(&m_settings, &model::Settings::syncWhenAppStartsChanged, this, [this] { emit syncWhenAppStartsChanged(); });
    connect(&m_settings, &model::Settings::syncTypeChanged, this, [this] { emit syncingChanged(); });
    m_cacheChoices = cacheChoicesWith(cacheLimit());
    connect(&m_settings, &model::Settings::streamCacheSizeLimitChanged, this, [this] {
        emit cacheLimitChanged();
        // Going from 512 to 1024 MiB leaves the list as it is; going from 3072 to 1024 drops the
        // 3072 entry, which is signalled.
        if (QVariantList choices = cacheChoicesWith(cacheLimit()); choices != m_cacheChoices) {
            m_cacheChoices = std::move(choices);
            emit cacheChoicesChanged();
        }
    });
}

GeneralPaneController::~GeneralPaneController() = default;

bool GeneralPaneController::syncWhenAppStarts() const { return m_settings.value(model::keys::syncWhenAppStarts); }

void GeneralPaneController::setSyncWhenAppStarts(bool on)
{
    if (on != syncWhenAppStarts())
        m_settings.setValue(model::keys::syncWhenAppStarts, on);
}

qint64 GeneralPaneController::cacheLimit() const { return m_settings.value(model::keys::streamCacheSizeLimit); }

QString GeneralPaneController::cacheLimitText() const { return byteCountText(cacheLimit()); }

void GeneralPaneController::setCacheLimit(qint64 bytes)
{
    if (bytes > 0 && bytes != cacheLimit())
        m_settings.setValue(model::keys::streamCacheSizeLimit, bytes);
}

bool GeneralPaneController::syncing() const { return m_settings.value(model::keys::syncType).has_value(); }

// The returned task is dropped: a QCoro task starts at once and runs on without an awaiter, so
// this returns when the sync first suspends.
void GeneralPaneController::syncNow() { runSyncNow(); }

QCoro::Task<> GeneralPaneController::runSyncNow()
{
    if (!m_session || syncing())
        co_return; // the session ended (or a sync runs): nothing is started for it
    QPointer<GeneralPaneController> self{this};
    // The copy in this coroutine's frame keeps the functions alive across the wait, even if the
    // pane is destroyed meanwhile.
    const Actions actions = m_actions;
    co_await actions.sync();
    // The sync reports its own failures; the downloads are resumed either way.
    if (self && self->m_session)
        actions.resumeMarkedDownloads();
}

} // namespace sorvel::settings
