#pragma once
// Whether and how the server can be reached, as the stream quality choice needs it. The system monitor
// follows QNetworkInformation; tests and callers without a network backend set a fixed status.

#include <QObject>

#include <atomic>

namespace sorvel::client {

class Reachability {
public:
    enum class Status {
        EthernetOrWiFi,   // reachable over a wired or wireless local network
        Cellular,         // reachable over a cellular or metered link
        NotReachable,
        Unknown,          // the platform cannot tell (no network backend, an unknown medium)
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

/// Follows QNetworkInformation's reachability, transport medium and metered flag. Create it on the main
/// thread; status() may then be read from any thread.
class SystemReachability final : public QObject, public Reachability {
    Q_OBJECT
public:
    explicit SystemReachability(QObject* parent = nullptr);
    Status status() const override { return m_status.load(); }

signals:
    void statusChanged();

private:
    void update();
    std::atomic<Status> m_status{Status::Unknown};
};

} // namespace sorvel::client
