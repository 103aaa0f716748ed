/*
 * Bridges the player and the session bus through an MprisObject that lives on the service's own
 * thread. Outwards, the player's change and seek signals are queued to that object, which compares
 * a fresh property map with the last one sent and signals the differences. Inwards, the adaptors
 * turn method calls and property writes into calls on the command handler, and do nothing once
 * that pointer is null. Registration, detaching and teardown are posted to the same thread and
 * waited for, so they never overlap a bus call.
 */
#include "SorvelPlayer/Mpris.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "SorvelPlayer/MprisAdaptors.h"
#include "SorvelPlayer/RemoteCommands.h"
#include "SorvelPlayer/SorvelPlayer.h"
#include "SorvelLog/Log.h"
#include "SorvelLog/Handoff.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaObject>
#include <QMetaProperty>

namespace sorvel::player {

namespace {

// MPRIS fixes this path. Registration, removal and the change signal must all use the same one, or
// clients miss the updates.
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

// Track ids are object paths: keep what is allowed there.
QDBusObjectPath trackPath(const QString& itemId)
{
    // Only ASCII letters and digits are kept, so "ab-12" becomes "ab_12". An empty id becomes
    // "none", because an object path may not end in a slash. The mapping cannot be reversed, which
    // is why SetPosition() compares paths and does not parse them.
    QString safe;
    for (const QChar c : itemId)
        safe += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QLatin1Char('_');
    return QDBusObjectPath(QStringLiteral("/dev/vanto/Sorvel/track/") + (safe.isEmpty() ? QStringLiteral("none") : safe));
}

// The match is case-sensitive. Set() relies on the empty result to refuse a value, and
// setLoopStatus() to ignore one.
std::optional<RepeatMode> repeatModeOf(const QString& loopStatus)
{
    if (loopStatus == QLatin1String("None"))
        return RepeatMode::None;
    if (loopStatus == QLatin1String("Track"))
        return RepeatMode::One;
    if (loopStatus == QLatin1String("Playlist"))
        return RepeatMode::All;
    return std::nullopt;
}

} // namespace

// --- MprisObject -----------------------------------------------------------------------------------------

MprisObject::MprisObject(SorvelPlayer& player, RemoteCommandHandler* commands) : m_player(player), m_commands(commands)
{
    // The adaptors are owned as children of this object, so they follow it to the MPRIS thread and
    // are deleted with it. adaptorsOf() finds them through the same child list, and they must
    // exist before the object is registered with ExportAdaptors.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    new MprisPropertiesAdaptor(this);
}

QVariantMap MprisObject::metadata()
{
    QVariantMap m;
    const auto info = m_player.nowPlaying().info();
    if (!info || !info->itemId) {
        // MPRIS reserves this path for "no current track"; the other fields are left out then.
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
    // Seconds to microseconds. The widening comes before the multiplication because an hour,
    // 3600000000, no longer fits in 32 bits.
    if (info->duration)
        m.insert(QStringLiteral("mpris:length"), qlonglong(*info->duration) * 1000000);
    if (info->artworkUrl)
        m.insert(QStringLiteral("mpris:artUrl"), *info->artworkUrl);
    // The favourite flag, as the like command shows it: 1 for a favourite, 0 otherwise.
    m.insert(QStringLiteral("xesam:userRating"), m_player.nowPlaying().commands().likeActive ? 1.0 : 0.0);
    return m;
}

// Serves both the change signal and the adaptor's getters, which look values up by these keys; a
// key renamed here without its prop() call would make that getter return a default value. Position
// is absent on purpose: MPRIS does not announce it through PropertiesChanged, so clients read it
// when they need it.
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
    // 12.5 s gives 12500000; without an item or a known elapsed time the position is 0.
    return qint64(info ? info->elapsed.value_or(0.0) * 1e6 : 0.0);
}

void MprisObject::publishChanges()
{
    // Changes that arrive before registration may be dropped here, since the constructor publishes
    // the whole state once the name is owned.
    if (!registered)
        return;
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    // A key not sent before compares against an invalid variant and counts as changed, so the
    // first call sends the full set. The same keys are inserted on every call, so none can
    // disappear and need reporting.
    for (auto it = now.begin(); it != now.end(); ++it)
        if (m_published.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    m_published = now;
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The last argument lists properties that changed without their value being sent; it is empty
    // because the new values are included.
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList{};
    QDBusConnection::sessionBus().send(signal);
}

// The player adaptor connects its Seeked signal to this one, and Qt relays that to the bus.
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
    // Signal to signal: the adaptor's Seeked is the one exported on the bus, while the object
    // emits its own.
    connect(parent, &MprisObject::seeked, this, &MprisPlayerAdaptor::Seeked);
}

void MprisPlayerAdaptor::setLoopStatus(const QString& status)
{
    // Set refuses a value that names no mode before it comes here.
    const auto mode = repeatModeOf(status);
    if (auto* c = m_object->commands(); c && mode)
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
    // The offset is relative and may be negative: -5000000 reaches the handler as -5.0 s.
    if (auto* c = m_object->commands())
        c->seek(double(offset) / 1e6);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position)
{
    const auto info = m_object->player().nowPlaying().info();
    if (!info || !info->itemId || trackPath(*info->itemId) != trackId || position < 0)
        return; // a stale track id is ignored, as MPRIS asks
    // The handler receives the real item id, not the client's path, along with an absolute
    // position in seconds.
    if (auto* c = m_object->commands())
        c->setPosition(*info->itemId, double(position) / 1e6);
}

// Selects by the "D-Bus Interface" class info, the same entry Qt exports the adaptor under. This
// adaptor leaves itself out, so its own interface counts as unknown. When the result is empty the
// error has already been sent, so callers must not send a second one.
std::vector<QObject*> MprisPropertiesAdaptor::adaptorsOf(const QString& interface)
{
    std::vector<QObject*> found;
    for (QObject* child : m_object->children()) {
        if (child == this || !qobject_cast<QDBusAbstractAdaptor*>(child))
            continue;
        const QMetaObject* meta = child->metaObject();
        const char* name = meta->classInfo(meta->indexOfClassInfo("D-Bus Interface")).value();
        if (interface.isEmpty() || interface == QLatin1String(name))
            found.push_back(child);
    }
    if (found.empty())
        m_object->sendErrorReply(QDBusError::UnknownInterface, QStringLiteral("No interface %1 here").arg(interface));
    return found;
}

QDBusVariant MprisPropertiesAdaptor::Get(const QString& interface, const QString& name)
{
    const auto adaptors = adaptorsOf(interface);
    for (QObject* adaptor : adaptors) {
        const QMetaObject* meta = adaptor->metaObject();
        // One comparison covers two cases: an unknown name gives -1, and a property inherited from
        // QObject, such as objectName, lies below the offset. Neither may be exposed.
        if (const int index = meta->indexOfProperty(name.toUtf8().constData()); index >= meta->propertyOffset())
            return QDBusVariant(meta->property(index).read(adaptor));
    }
    if (!adaptors.empty())
        m_object->sendErrorReply(QDBusError::UnknownProperty, QStringLiteral("No property %1 here").arg(name));
    // After an error reply Qt ignores the slot's return value, so this empty variant is not sent.
    return {};
}

QVariantMap MprisPropertiesAdaptor::GetAll(const QString& interface)
{
    QVariantMap all;
    for (QObject* adaptor : adaptorsOf(interface)) {
        const QMetaObject* meta = adaptor->metaObject();
        // Starting at the offset leaves out QObject's own properties. With an empty interface name
        // both adaptors are merged, which loses nothing because they share no property name.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            all.insert(QString::fromLatin1(meta->property(i).name()), meta->property(i).read(adaptor));
    }
    return all;
}

void MprisPropertiesAdaptor::Set(const QString& interface, const QString& name, const QDBusVariant& value)
{
    const auto adaptors = adaptorsOf(interface);
    for (QObject* adaptor : adaptors) {
        const QMetaObject* meta = adaptor->metaObject();
        const int index = meta->indexOfProperty(name.toUtf8().constData());
        if (index < meta->propertyOffset())
            continue;
        const QMetaProperty property = meta->property(index);
        const QVariant given = value.variant();
        // The property's own type; a number for a number (an integer for Volume, say).
        const auto isNumber = [](QMetaType type) {
            return type == QMetaType::fromType<double>() || type == QMetaType::fromType<int>() || type == QMetaType::fromType<uint>()
                   || type == QMetaType::fromType<qlonglong>() || type == QMetaType::fromType<qulonglong>();
        };
        // An integer 1 is accepted for Volume, and write() converts it to double. The string "1"
        // is refused, as is a number for Shuffle.
        const bool fits = given.metaType() == property.metaType() || (isNumber(property.metaType()) && isNumber(given.metaType()));
        if (!property.isWritable())
            m_object->sendErrorReply(QDBusError::PropertyReadOnly, QStringLiteral("%1 cannot be set").arg(name));
        else if (!fits)
            m_object->sendErrorReply(QDBusError::InvalidArgs,
                                     QStringLiteral("%1 takes a %2").arg(name, QLatin1String(property.typeName())));
        else if (name == QLatin1String("LoopStatus") && !repeatModeOf(given.toString()))
            m_object->sendErrorReply(QDBusError::InvalidArgs,
                                     QStringLiteral("\"%1\" is not a loop status (None, Track or Playlist)").arg(given.toString()));
        else
            property.write(adaptor, given);
        // The first adaptor that has the property settles the call, whether by a write or an
        // error, so at most one error goes out.
        return;
    }
    if (!adaptors.empty())
        m_object->sendErrorReply(QDBusError::UnknownProperty, QStringLiteral("No property %1 here").arg(name));
}

// --- MprisService ----------------------------------------------------------------------------------------

MprisService::MprisService(SorvelPlayer& player, const QString& name, RemoteCommandHandler* commands)
    : m_serviceName(QStringLiteral("org.mpris.MediaPlayer2.") + name)
{
    m_thread.setObjectName(QStringLiteral("sorvel-mpris"));
    // The thread must be running before the blocking post below, which would otherwise wait
    // forever.
    m_thread.start();
    m_object = new MprisObject(player, commands);
    m_object->moveToThread(&m_thread);
    // Connected before registration so that no later change is missed. Queued delivery runs the
    // slots on the MPRIS thread, whichever thread emits.
    QObject::connect(&player.nowPlaying(), &NowPlayingCenter::changed, m_object, &MprisObject::publishChanges, Qt::QueuedConnection);
    QObject::connect(&player.nowPlaying(), &NowPlayingCenter::seeked, m_object, &MprisObject::publishSeek, Qt::QueuedConnection);
    const QString service = m_serviceName;
    postTo(
        m_object,
        [object = m_object, service] {
            auto log = log::logger("SorvelPlayer.Mpris");
            QDBusConnection bus = QDBusConnection::sessionBus();
            if (!bus.isConnected()) {
                SLOG(log, warn, "no session bus, MPRIS not published", {});
                return;
            }
            // The object is exported before the name is claimed, so a client that sees the name
            // appear finds the object already there. If the name cannot be owned, the export is
            // undone.
            if (!bus.registerObject(kObjectPath, object, QDBusConnection::ExportAdaptors)) {
                SLOG(log, warn, "could not register the MPRIS object", {});
                return;
            }
            if (!bus.registerService(service)) {
                SLOG(log, warn, "could not own " + service.toStdString(), {{"error", bus.lastError().message().toStdString()}});
                bus.unregisterObject(kObjectPath);
                return;
            }
            // Must be set first, as publishChanges() returns early while it is false.
            object->registered = true;
            object->publishChanges();
        },
        Qt::BlockingQueuedConnection);
}

// The object is deleted on its own thread, while that thread's event loop still runs to take the
// post. This also happens when registration failed. Only then is the thread stopped and waited
// for, because destroying a running QThread aborts the program.
MprisService::~MprisService()
{
    const QString service = m_serviceName;
    postTo(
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
    postTo(
        m_object, [object = m_object] { object->setCommands(nullptr); }, Qt::BlockingQueuedConnection);
}

bool MprisService::registered() const { return m_object && m_object->registered; }

NowPlayingPublisherFactory mprisPublisher(const QString& name)
{
    // The name is captured by value because the factory may run after the caller's string is gone.
    return [name](SorvelPlayer& player, RemoteCommandHandler* commands) -> std::unique_ptr<NowPlayingPublisher> {
        return std::make_unique<MprisService>(player, name, commands);
    };
}

} // namespace sorvel::player
