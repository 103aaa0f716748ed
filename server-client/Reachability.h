#pragma once
// Whether and how the server can be reached, as the stream quality choice needs it. The system monitor
// probes the server's host whenever the system's network changes; tests and callers without a network
// set a fixed status.

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <memory>

class QTcpSocket;

namespace sorvel::client {

class Reachability {
public:
    enum class Status {
        EthernetOrWiFi, // reachable over a wired or wireless local network
        Cellular,       // reachable over a cellular or metered link
        NotReachable,
        Unknown, // the platform cannot tell (no network backend, an unknown medium)
    };

    virtual ~Reachability() = default;
    /// The live status; any thread.
    virtual Status status() const = 0;
};

/// Which quality setting a stream uses: "regularBitrate" on Ethernet or Wi-Fi and when the medium cannot
/// be told (a desktop without a network manager is not a phone), "cellularBitrate" on a cellular or
/// metered link and when the server is unreachable.
enum class StreamQualitySetting { Regular, Cellular };
StreamQualitySetting streamQualitySetting(Reachability::Status status);

/// A status set by hand.
class FixedReachability final : public Reachability {
public:
    explicit FixedReachability(Status status = Status::Unknown) : m_status{status} {}
    Status status() const override { return m_status.load(); }
    void setStatus(Status status) { m_status.store(status); }

private:
    std::atomic<Status> m_status;
};

/// Follows the reachability of the server's host. At creation, at every change of the system's network
/// (QNetworkInformation's reachability, medium or metered flag) and on probe(), it tries a connection to
/// the host's port: one that fails or does not answer within kProbeTimeoutMs is NotReachable; one that
/// succeeds takes the system's medium (Cellular on a cellular or metered link, EthernetOrWiFi, or
/// Unknown). Each probe's result is a report, also when the status stays the same; Unknown until the
/// first. Create it on the main thread; status() may then be read from any thread.
class SystemReachability final : public QObject, public Reachability {
    Q_OBJECT
public:
    static constexpr int kProbeTimeoutMs = 10000;

    explicit SystemReachability(const QUrl& server, QObject* parent = nullptr);
    ~SystemReachability() override;
    Status status() const override { return m_status.load(); }
    /// Probes the host again; a probe still under way is dropped.
    void probe();

signals:
    /// A probe ended; status() holds its result.
    void reported();

private:
    void report(Status status);
    Status systemStatus() const;

    QString m_host;
    quint16 m_port;
    std::unique_ptr<QTcpSocket> m_socket;
    QTimer m_timeout;
    std::atomic<Status> m_status{Status::Unknown};
};

} // namespace sorvel::client
