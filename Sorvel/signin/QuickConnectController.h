#pragma once
// Quick Connect on the credentials page: ask the server for a code, show it, and ask once a second
// whether another signed-in client approved it; then exchange the secret for a sign-in. Initiation and
// polling are one run with a generation number, so a reply that arrives after stop() (or after a newer
// start()) is dropped. A single-shot timer is armed only after a reply, so at most one status request
// is ever in flight. The secret never leaves this object except in the requests, and is never logged.
// Main thread.

#include "server-client/Credentials.h"
#include "server-client/QuickConnectStatus.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace spdlog {
class logger;
}

namespace sorvel::signin {

/// The code shown in two groups: the first three characters, then the rest.
std::pair<QString, QString> splitQuickConnectCode(const QString& code);

class QuickConnectController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the credentials page")
    Q_PROPERTY(bool enabled READ enabled CONSTANT)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(QString codeStart READ codeStart NOTIFY changed)
    Q_PROPERTY(QString codeRest READ codeRest NOTIFY changed)
    Q_PROPERTY(bool expired READ expired NOTIFY changed)
    /// The code shown now went to the clipboard.
    Q_PROPERTY(bool copied READ copied NOTIFY changed)
public:
    static constexpr int kPollIntervalMs = 1000;

    QuickConnectController(QUrl serverUrl, QUuid deviceId, bool enabled, QObject* parent = nullptr);
    ~QuickConnectController() override;

    bool enabled() const { return m_enabled; }
    /// The initiation's code; empty until one succeeded.
    QString code() const { return m_status ? m_status->code : QString{}; }
    QString codeStart() const { return splitQuickConnectCode(code()).first; }
    QString codeRest() const { return splitQuickConnectCode(code()).second; }
    /// The server no longer knows the code (or turned Quick Connect off): polling has stopped.
    bool expired() const { return m_expired; }
    bool running() const { return m_running; }
    bool copied() const { return m_copied; }

    /// The page appeared, or "Get a new code": a new initiation, then polling. Nothing when disabled.
    Q_INVOKABLE void start();
    /// The page went, or a sign-in completed: nothing more is sent and late replies are dropped.
    Q_INVOKABLE void stop();
    /// "Copy": puts the code on the clipboard, to paste it into the other app. Nothing without a code.
    Q_INVOKABLE void copyCode();

    // For tests: status requests sent, and the most that were in flight at once.
    int statusRequests() const { return m_statusRequests; }
    int maxInFlight() const { return m_maxInFlight; }
    bool timerArmed() const { return m_timer.isActive(); }
    int inFlight() const { return m_inFlight + (m_initiating ? 1 : 0); }

signals:
    void changed();
    /// The approved code became a sign-in.
    void signedIn(const sorvel::client::AuthenticateByNameResponse& response);
    /// A status reply arrived (approved or not) for the current run.
    void polled();
    /// Any request of this object ended, also one whose reply was dropped.
    void requestEnded();

private:
    QCoro::Task<> initiate(quint64 generation);
    QCoro::Task<> poll(quint64 generation);
    bool current(quint64 generation) const { return m_running && generation == m_generation; }

    const QUrl m_serverUrl;
    const QUuid m_deviceId;
    const bool m_enabled;
    std::shared_ptr<spdlog::logger> m_log;
    QTimer m_timer;
    quint64 m_generation = 0;
    bool m_running = false;
    bool m_expired = false;
    bool m_copied = false;
    std::optional<client::QuickConnectStatus> m_status;
    int m_inFlight = 0;
    bool m_initiating = false;
    int m_maxInFlight = 0;
    int m_statusRequests = 0;
};

} // namespace sorvel::signin
