/*
 * Drives Quick Connect as a chain of coroutines around one timer. start() opens a new generation
 * and calls initiate(), which stores the code and polls at once; poll() then arms the timer, whose
 * timeout calls poll() again. After each wait the code checks that the object still exists, and
 * then that its generation is still current. A failed initiation arms no timer, so no polling
 * follows until start() is called again.
 */
#include "Sorvel/signin/QuickConnectController.h"

#include "SorvelLog/Log.h"
#include "server-client/Client.h"
#include "server-client/DecodingError.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <cstdio>

namespace sorvel::signin {

// "123456" gives "123" and "456"; a code of three characters or fewer leaves the second part
// empty.
std::pair<QString, QString> splitQuickConnectCode(const QString& code) { return {code.left(3), code.mid(3)}; }

QuickConnectController::QuickConnectController(QUrl serverUrl, QUuid deviceId, bool enabled, QObject* parent)
    : QObject{parent}
    , m_serverUrl{std::move(serverUrl)}
    , m_deviceId{deviceId}
    , m_enabled{enabled}
    , m_log{log::logger("QuickConnect")}
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kPollIntervalMs);
    // Qt's default coarse timer may be off by 5 percent, 50 ms at this interval.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { poll(m_generation); });
}

QuickConnectController::~QuickConnectController() = default;

void QuickConnectController::start()
{
    if (!m_enabled)
        return;
    m_timer.stop();
    m_running = true;
    const quint64 generation = ++m_generation;
    if (m_expired) {
        m_expired = false;
        emit changed();
    }
    initiate(generation);
}

void QuickConnectController::stop()
{
    m_running = false;
    // Makes current() false for coroutines still waiting on a reply, even if start() sets
    // m_running again before they resume.
    ++m_generation;
    m_timer.stop();
}

void QuickConnectController::copyCode()
{
    if (code().isEmpty() || m_expired)
        return;
    QGuiApplication::clipboard()->setText(code());
    if (!m_copied) {
        m_copied = true;
        emit changed();
    }
}

QCoro::Task<> QuickConnectController::initiate(quint64 generation)
{
    QPointer<QuickConnectController> self{this};
    client::QuickConnectStatus status;
    m_initiating = true;
    try {
        status = co_await client::Client::initiateQuickConnect(m_serverUrl, m_deviceId);
    } catch (const std::exception& e) {
        // The password form still works; the code's place keeps its progress indicator.
        std::printf("Quick Connect could not start: %s\n", e.what());
        std::fflush(stdout);
        if (self) {
            m_initiating = false;
            emit requestEnded();
        }
        co_return;
    }
    if (!self)
        co_return;
    m_initiating = false;
    emit requestEnded();
    if (!current(generation))
        co_return; // the page went (or asked again) meanwhile
    m_status = std::move(status);
    // Reset before the signal, so the new code never appears as already copied.
    m_copied = false; // a new code, not yet copied
    emit changed();
    co_await poll(generation);
}

QCoro::Task<> QuickConnectController::poll(quint64 generation)
{
    if (!current(generation) || !m_status || m_inFlight > 0)
        co_return;
    QPointer<QuickConnectController> self{this};
    // Copied because a newer run may replace m_status while this one waits.
    const QString secret = m_status->secret;
    ++m_statusRequests;
    m_maxInFlight = std::max(m_maxInFlight, ++m_inFlight);
    bool approved = false;
    bool gone = false;
    try {
        approved = (co_await client::Client::quickConnectStatus(m_serverUrl, secret)).authenticated;
    } catch (const client::ReplyDecodingError& e) {
        // 404: the server forgot the code (expired); 401: Quick Connect was switched off.
        gone = e.statusCode() == 404 || e.statusCode() == 401;
        SLOG(m_log, info, "status poll failed", {{"status", std::to_string(e.statusCode())}});
    } catch (const std::exception& e) {
        SLOG(m_log, info, "status poll failed", {{"error", e.what()}});
    }
    if (!self)
        co_return;
    // Done before the generation check, so a dropped reply also gives its slot back.
    --m_inFlight;
    emit requestEnded();
    if (!current(generation))
        co_return;
    emit polled();
    if (gone) {
        stop();
        m_expired = true;
        emit changed();
        co_return;
    }
    if (approved) {
        try {
            auto response = co_await client::Client::authenticateWithQuickConnect(m_serverUrl, secret);
            if (!self || !current(generation))
                co_return;
            // Ends the run before the signal, so handlers find polling already stopped.
            stop();
            emit signedIn(response);
            co_return;
        } catch (const std::exception& e) {
            // The next poll, still approved, tries again.
            SLOG(m_log, info, "sign-in with the approved code failed", {{"error", e.what()}});
        }
        if (!self || !current(generation))
            co_return;
    }
    // Reached when the code is not yet approved, and also after a passing failure of the poll or
    // the exchange. The second counts from here: a reply that takes 300 ms puts requests about
    // 1300 ms apart.
    m_timer.start();
}

} // namespace sorvel::signin
