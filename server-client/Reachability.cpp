#include "server-client/Reachability.h"

#include <QNetworkInformation>

namespace sorvel::client {

StreamQualitySetting streamQualitySetting(Reachability::Status status)
{
    switch (status) {
    case Reachability::Status::EthernetOrWiFi:
    case Reachability::Status::Unknown:
        return StreamQualitySetting::Regular;
    case Reachability::Status::Cellular:
    case Reachability::Status::NotReachable:
        return StreamQualitySetting::Cellular;
    }
    return StreamQualitySetting::Cellular;
}

SystemReachability::SystemReachability(QObject* parent) : QObject{parent}
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadDefaultBackend();
    if (QNetworkInformation* info = QNetworkInformation::instance()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this, &SystemReachability::update);
        connect(info, &QNetworkInformation::transportMediumChanged, this, &SystemReachability::update);
        connect(info, &QNetworkInformation::isMeteredChanged, this, &SystemReachability::update);
    }
    update();
}

void SystemReachability::update()
{
    Status next = Status::Unknown;
    if (const QNetworkInformation* info = QNetworkInformation::instance()) {
        switch (info->reachability()) {
        case QNetworkInformation::Reachability::Disconnected:
            next = Status::NotReachable;
            break;
        case QNetworkInformation::Reachability::Unknown:
            next = Status::Unknown;
            break;
        case QNetworkInformation::Reachability::Local:
        case QNetworkInformation::Reachability::Site:
        case QNetworkInformation::Reachability::Online:
            if (info->isMetered() || info->transportMedium() == QNetworkInformation::TransportMedium::Cellular)
                next = Status::Cellular;
            else if (info->transportMedium() == QNetworkInformation::TransportMedium::Ethernet
                     || info->transportMedium() == QNetworkInformation::TransportMedium::WiFi)
                next = Status::EthernetOrWiFi;
            else
                next = Status::Unknown;
            break;
        }
    }
    if (m_status.exchange(next) != next)
        emit statusChanged();
}

} // namespace sorvel::client
