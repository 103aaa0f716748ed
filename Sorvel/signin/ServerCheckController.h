#pragma once
// The server page: the protocol and host being typed, the address they form, and the check that a
// Jellyfin server answers there (its public information, then whether Quick Connect is on).
// Main thread.

#include "Sorvel/signin/ServerAddress.h"
#include "server-client/ServerRecords.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace spdlog {
class logger;
}

namespace sorvel::signin {

class ServerCheckController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the sign-in flow")
    Q_PROPERTY(QString protocol READ protocol WRITE setProtocol NOTIFY addressChanged)
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY addressChanged)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY stateChanged)
    Q_PROPERTY(QString addressProblem READ addressProblem NOTIFY addressChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
public:
    explicit ServerCheckController(QUuid deviceId, QObject* parent = nullptr);
    ~ServerCheckController() override;

    QString protocol() const { return toRaw(m_protocol); }
    /// "http" or "https"; anything else is ignored.
    void setProtocol(const QString& protocol);
    QString host() const { return m_host; }
    void setHost(const QString& host);

    /// The address the typed text forms; none while it forms no usable one.
    const std::optional<QUrl>& serverUrl() const { return m_url; }
    QString addressProblem() const { return m_refusal; }
    bool checking() const { return m_checking; }
    bool canContinue() const { return m_url.has_value() && !m_checking; }
    /// The failure of the last check, as a sentence; empty when there is none.
    QString errorText() const { return m_errorText; }

    /// Checks the address formed now. Does nothing without one or while a check runs; `checking` is
    /// true before this returns, so a double click starts one check.
    Q_INVOKABLE void check();
    /// The alert's "OK".
    Q_INVOKABLE void clearError();

    /// The task behind check(), for callers that wait for it.
    QCoro::Task<> checkServer(QUrl url);

    /// The public information of the last server found.
    const std::optional<client::SystemInfoPublicResponse>& foundInfo() const { return m_foundInfo; }

signals:
    void addressChanged();
    void stateChanged();
    void serverFound(const QUrl& url, bool quickConnectEnabled);

private:
    void rebuild();
    void setChecking(bool checking);

    const QUuid m_deviceId;
    std::shared_ptr<spdlog::logger> m_log;
    UrlProtocol m_protocol = UrlProtocol::Https;
    QString m_host;
    std::optional<QUrl> m_url;
    QString m_refusal;
    bool m_checking = false;
    QString m_errorText;
    std::optional<client::SystemInfoPublicResponse> m_foundInfo;
};

} // namespace sorvel::signin
