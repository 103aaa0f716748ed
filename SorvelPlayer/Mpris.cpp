#include "SorvelPlayer/Mpris.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "SorvelPlayer/MprisAdaptors.h"
#include "SorvelPlayer/RemoteCommands.h"
#include "SorvelPlayer/SorvelPlayer.h"
#include "SorvelLog/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaObject>

namespace sorvel::player {

namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

// Track ids are object paths: keep what is allowed there.
QDBusObjectPath trackPath(const QString& itemId)
{
    QString safe;
    for (const QChar c : itemId)
        safe += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QLatin1Char('_');
    return QDBusObjectPath(QStringLiteral("/dev/vanto/Sorvel/track/") + (safe.isEmpty() ? QStringLiteral("none") : safe));
}

} // namespace

// --- MprisObject -----------------------------------------------------------------------------------------

MprisObject::MprisObject(SorvelPlayer& player, RemoteCommandHandler* commands) : m_player(player), m_commands(commands)
{
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
}

QVariantMap MprisObject::metadata()
{
    QVariantMap m;
    const auto info = m_player.nowPlaying().info();
    if (!info || !info->itemId) {
        m.insert(QStringLiteral("mpris:trackid"),
                 QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
        return m;
    }
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackPath(*info->itemId)));
    if (info->title)
        m.insert(QStringLiteral("xesam:title"), *info->title);
    if (info->artist)
        m.insert(QStringLiteral("xesam:artist"), QStringList{*info->artist});
    if (info->albumTitle)
        m.insert(QStringLiteral("xesam:album"), *info->albumTitle);
    if (info->duration)
        m.insert(QStringLiteral("mpris:length"), qlonglong(*info->duration) * 1000000);
    if (info->artworkUrl)
        m.insert(QStringLiteral("mpris:artUrl"), *info->artworkUrl);
    // The favourite flag, as the like command shows it: 1 for a favourite, 0 otherwise.
    m.insert(QStringLiteral("xesam:userRating"), m_player.nowPlaying().commands().likeActive ? 1.0 : 0.0);
    return m;
}

QVariantMap MprisObject::playerProperties()
{
    const auto info = m_player.nowPlaying().info();
    const auto commands = m_player.nowPlaying().commands();
    const bool hasItem = info && info->itemId;
    QVariantMap p;
    p.insert(QStringLiteral("PlaybackStatus"), !hasItem ? QStringLiteral("Stopped")
                                               : m_player.nowPlaying().playbackState() == NowPlayingState::Playing
                                                   ? QStringLiteral("Playing")
                                                   : QStringLiteral("Paused"));
    p.insert(QStringLiteral("LoopStatus"), commands.repeatType == RepeatMode::One   ? QStringLiteral("Track")
                                           : commands.repeatType == RepeatMode::All ? QStringLiteral("Playlist")
                                                                                    : QStringLiteral("None"));
    p.insert(QStringLiteral("Shuffle"), commands.shuffleType == ShuffleMode::Items);
    p.insert(QStringLiteral("Volume"), double(m_player.nowPlaying().volume()));
    p.insert(QStringLiteral("CanGoNext"), commands.nextTrackEnabled);
    p.insert(QStringLiteral("CanGoPrevious"), commands.previousTrackEnabled);
    p.insert(QStringLiteral("CanPlay"), hasItem);
    p.insert(QStringLiteral("CanPause"), hasItem);
    p.insert(QStringLiteral("CanSeek"), hasItem);
    p.insert(QStringLiteral("Metadata"), metadata());
    return p;
}

qint64 MprisObject::positionMicroseconds()
{
    const auto info = m_player.nowPlaying().info();
    return qint64(info ? info->elapsed.value_or(0.0) * 1e6 : 0.0);
}

void MprisObject::publishChanges()
{
    if (!registered)
        return;
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it)
        if (m_published.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    m_published = now;
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList{};
    QDBusConnection::sessionBus().send(signal);
}

void MprisObject::publishSeek(double seconds) { emit seeked(qlonglong(seconds * 1e6)); }

// --- Adaptors --------------------------------------------------------------------------------------------

bool MprisRootAdaptor::canRaise() const
{
    auto* c = m_object->commands();
    return c && c->canRaise();
}
void MprisRootAdaptor::Raise()
{
    if (auto* c = m_object->commands())
        c->raise();
}
void MprisRootAdaptor::Quit()
{
    if (auto* c = m_object->commands())
        c->quit();
}
bool MprisRootAdaptor::canQuit() const
{
    auto* c = m_object->commands();
    return c && c->canQuit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisObject* parent) : QDBusAbstractAdaptor(parent), m_object(parent)
{
    connect(parent, &MprisObject::seeked, this, &MprisPlayerAdaptor::Seeked);
}

void MprisPlayerAdaptor::setLoopStatus(const QString& status)
{
    std::optional<RepeatMode> mode;
    if (status == QLatin1String("None"))
        mode = RepeatMode::None;
    else if (status == QLatin1String("Track"))
        mode = RepeatMode::One;
    else if (status == QLatin1String("Playlist"))
        mode = RepeatMode::All;
    if (!mode) {
        // Not a loop status: refused, and the mode stays as it is. (An adaptor's property write cannot
        // answer with an error of its own; the refusal is logged.)
        static const auto log = log::logger("SorvelPlayer.Mpris");
        log->warn("LoopStatus refused: unknown value \"{}\"", status.toStdString());
        return;
    }
    if (auto* c = m_object->commands())
        c->setRepeatMode(*mode);
}

void MprisPlayerAdaptor::setShuffle(bool shuffle)
{
    if (auto* c = m_object->commands())
        c->setShuffleMode(shuffle ? ShuffleMode::Items : ShuffleMode::Off);
}
void MprisPlayerAdaptor::setVolume(double volume)
{
    // A level outside [0, 1] is taken as the nearest end (1e308 would otherwise reach the output as inf);
    // NaN names no level at all.
    if (std::isnan(volume))
        return;
    if (auto* c = m_object->commands())
        c->setVolume(std::clamp(volume, 0.0, 1.0));
}
void MprisPlayerAdaptor::Next()
{
    if (auto* c = m_object->commands())
        c->next();
}
void MprisPlayerAdaptor::Previous()
{
    if (auto* c = m_object->commands())
        c->previous();
}
void MprisPlayerAdaptor::Pause()
{
    if (auto* c = m_object->commands())
        c->pause();
}
void MprisPlayerAdaptor::PlayPause()
{
    if (auto* c = m_object->commands())
        c->togglePlayPause();
}
void MprisPlayerAdaptor::Stop()
{
    if (auto* c = m_object->commands())
        c->stop();
}
void MprisPlayerAdaptor::Play()
{
    if (auto* c = m_object->commands())
        c->play();
}
void MprisPlayerAdaptor::Seek(qlonglong offset)
{
    if (auto* c = m_object->commands())
        c->seek(double(offset) / 1e6);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position)
{
    const auto info = m_object->player().nowPlaying().info();
    if (!info || !info->itemId || trackPath(*info->itemId) != trackId || position < 0)
        return; // a stale track id is ignored, as MPRIS asks
    if (auto* c = m_object->commands())
        c->setPosition(*info->itemId, double(position) / 1e6);
}

// --- MprisService ----------------------------------------------------------------------------------------

MprisService::MprisService(SorvelPlayer& player, const QString& name, RemoteCommandHandler* commands)
    : m_serviceName(QStringLiteral("org.mpris.MediaPlayer2.") + name)
{
    m_thread.setObjectName(QStringLiteral("sorvel-mpris"));
    m_thread.start();
    m_object = new MprisObject(player, commands);
    m_object->moveToThread(&m_thread);
    QObject::connect(&player.nowPlaying(), &NowPlayingCenter::changed, m_object, &MprisObject::publishChanges, Qt::QueuedConnection);
    QObject::connect(&player.nowPlaying(), &NowPlayingCenter::seeked, m_object, &MprisObject::publishSeek, Qt::QueuedConnection);
    const QString service = m_serviceName;
    QMetaObject::invokeMethod(
        m_object,
        [object = m_object, service] {
            auto log = log::logger("SorvelPlayer.Mpris");
            QDBusConnection bus = QDBusConnection::sessionBus();
            if (!bus.isConnected()) {
                SLOG(log, warn, "no session bus, MPRIS not published", {});
                return;
            }
            if (!bus.registerObject(kObjectPath, object, QDBusConnection::ExportAdaptors)) {
                SLOG(log, warn, "could not register the MPRIS object", {});
                return;
            }
            if (!bus.registerService(service)) {
                SLOG(log, warn, "could not own " + service.toStdString(), {{"error", bus.lastError().message().toStdString()}});
                bus.unregisterObject(kObjectPath);
                return;
            }
            object->registered = true;
            object->publishChanges();
        },
        Qt::BlockingQueuedConnection);
}

MprisService::~MprisService()
{
    const QString service = m_serviceName;
    QMetaObject::invokeMethod(
        m_object,
        [object = m_object, service] {
            if (object->registered) {
                QDBusConnection bus = QDBusConnection::sessionBus();
                bus.unregisterService(service);
                bus.unregisterObject(kObjectPath);
                object->registered = false;
            }
            delete object;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void MprisService::detachCommands()
{
    // Method calls run on the MPRIS thread: once this returns, none is running and none follows.
    QMetaObject::invokeMethod(
        m_object, [object = m_object] { object->setCommands(nullptr); }, Qt::BlockingQueuedConnection);
}

bool MprisService::registered() const { return m_object && m_object->registered; }

NowPlayingPublisherFactory mprisPublisher(const QString& name)
{
    return [name](SorvelPlayer& player, RemoteCommandHandler* commands) -> std::unique_ptr<NowPlayingPublisher> {
        return std::make_unique<MprisService>(player, name, commands);
    };
}

} // namespace sorvel::player
