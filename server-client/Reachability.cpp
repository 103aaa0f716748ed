/*
 * Probes the server's host with a TCP connection and publishes the outcome. probe() starts a
 * socket and a timer; the first of connection, error or timeout calls report(), which ends the
 * others, stores the status and emits reported(). The system's network signals start the cycle
 * again.
 */
#include "server-client/Reachability.h"

#include <QNetworkInformation>
#include <QTcpSocket>

namespace sorvel::client {

StreamQualitySetting streamQualitySetting(Reachability::Status status)
{
    switch (status) {
    case Reachability::Status::EthernetOrWiFi:
    case Reachability::Status::Unknown: return StreamQualitySetting::Regular;
    case Reachability::Status::Cellular:
    case Reachability::Status::NotReachable: return StreamQualitySetting::Cellular;
    }
    return StreamQualitySetting::Cellular;
}

// A port in the URL wins; without one, https gives 443 and any other scheme 80.
SystemReachability::SystemReachability(const QUrl& server, QObject* parent)
    : QObject{parent}
    , m_host{server.host(QUrl::FullyEncoded)}
    , m_port{quint16(server.port(server.scheme() == QLatin1String("https") ? 443 : 80))}
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(kProbeTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] { report(Status::NotReachable); });
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadDefaultBackend();
    // Without a backend no change signals arrive, so only the probe below and explicit probe()
    // calls update the status.
    if (QNetworkInformation* info = QNetworkInformation::instance()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this, &SystemReachability::probe);
        connect(info, &QNetworkInformation::transportMediumChanged, this, &SystemReachability::probe);
        connect(info, &QNetworkInformation::isMeteredChanged, this, &SystemReachability::probe);
    }
    probe();
}

SystemReachability::~SystemReachability() = default;

void SystemReachability::probe()
{
    if (m_socket) {
        // Detached first, so nothing the dropped connection emits is taken for the new probe's
        // result.
        m_socket->disconnect(this);
        m_socket->abort();
    }
    // A system that says it is offline answers for the host too.
    if (const QNetworkInformation* info = QNetworkInformation::instance();
        info && info->reachability() == QNetworkInformation::Reachability::Disconnected) {
        // Reported from the event loop, so a listener connected right after construction still
        // hears it.
        QTimer::singleShot(0, this, [this] { report(Status::NotReachable); });
        return;
    }
    if (m_host.isEmpty()) {
        QTimer::singleShot(0, this, [this] { report(Status::NotReachable); });
        return;
    }
    m_socket = std::make_unique<QTcpSocket>();
    connect(m_socket.get(), &QTcpSocket::connected, this, [this] { report(systemStatus()); });
    connect(m_socket.get(), &QTcpSocket::errorOccurred, this, [this] { report(Status::NotReachable); });
    m_timeout.start();
    m_socket->connectToHost(m_host, m_port);
}

void SystemReachability::report(Status status)
{
    // Otherwise the timer would later overwrite a successful result with NotReachable.
    m_timeout.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        // Deleted once the event loop turns: this may run in one of its signals.
        m_socket.release()->deleteLater();
    }
    m_status.store(status);
    // The status is stored and m_socket already empty here, so a listener can read status() or
    // call probe() without destroying the socket whose signal is running.
    emit reported();
}

Reachability::Status SystemReachability::systemStatus() const
{
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return Status::Unknown;
    // Tested before the medium, so metered Wi-Fi counts as Cellular.
    if (info->isMetered() || info->transportMedium() == QNetworkInformation::TransportMedium::Cellular)
        return Status::Cellular;
    if (info->transportMedium() == QNetworkInformation::TransportMedium::Ethernet
        || info->transportMedium() == QNetworkInformation::TransportMedium::WiFi)
        return Status::EthernetOrWiFi;
    return Status::Unknown;
}

} // namespace sorvel::client
