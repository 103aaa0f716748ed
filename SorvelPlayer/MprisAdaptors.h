#pragma once
// The two MPRIS interfaces as Qt D-Bus adaptors over MprisObject (internal to the MPRIS service).

#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <vector>

namespace sorvel::player {

class SorvelPlayer;
class RemoteCommandHandler;

// A QDBusContext, so that the properties adaptor can answer a call with an error.
class MprisObject : public QObject, public QDBusContext {
    Q_OBJECT
public:
    MprisObject(SorvelPlayer& player, RemoteCommandHandler* commands);
    SorvelPlayer& player() { return m_player; }
    RemoteCommandHandler* commands() { return m_commands; }
    void setCommands(RemoteCommandHandler* commands) { m_commands = commands; } // MPRIS thread

    QVariantMap playerProperties();
    QVariantMap metadata();
    qint64 positionMicroseconds();

    std::atomic<bool> registered{false};

public slots:
    void publishChanges();
    void publishSeek(double seconds);

signals:
    void seeked(qlonglong position);

private:
    SorvelPlayer& m_player;
    RemoteCommandHandler* m_commands;
    QVariantMap m_published;
};

class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRootAdaptor(MprisObject* parent) : QDBusAbstractAdaptor(parent), m_object(parent) {}
    bool canQuit() const;
    bool canRaise() const;
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Sorvel"); }
    QString desktopEntry() const { return QStringLiteral("sorvel"); }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }
public slots:
    void Raise();
    void Quit();

private:
    MprisObject* m_object;
};

class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPlay)
    Q_PROPERTY(bool CanSeek READ canPlay)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit MprisPlayerAdaptor(MprisObject* parent);
    QString playbackStatus() const { return prop("PlaybackStatus").toString(); }
    QString loopStatus() const { return prop("LoopStatus").toString(); }
    void setLoopStatus(const QString& status);
    double rate() const { return 1.0; }
    void setRate(double) {}
    bool shuffle() const { return prop("Shuffle").toBool(); }
    void setShuffle(bool shuffle);
    QVariantMap metadata() const { return m_object->metadata(); }
    double volume() const { return prop("Volume").toDouble(); }
    void setVolume(double volume);
    qlonglong position() const { return m_object->positionMicroseconds(); }
    bool canGoNext() const { return prop("CanGoNext").toBool(); }
    bool canGoPrevious() const { return prop("CanGoPrevious").toBool(); }
    bool canPlay() const { return prop("CanPlay").toBool(); }
    bool canControl() const { return true; }
public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong position);
    void OpenUri(const QString&) {}
signals:
    void Seeked(qlonglong Position);

private:
    QVariant prop(const char* name) const { return m_object->playerProperties().value(QLatin1String(name)); }
    MprisObject* m_object;
};

// org.freedesktop.DBus.Properties for the two interfaces above. Qt answers Set itself from the adaptors'
// properties and cannot refuse a value there (a property setter has no way to send an error); Qt hands a
// call to an adaptor of its interface before its own handling, so this one takes Get, GetAll and Set, and
// refuses a loop status that is not one with InvalidArgs.
class MprisPropertiesAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Properties")
    // Qt describes this interface in the introspection data itself.
    Q_CLASSINFO("D-Bus Introspection", " ")
public:
    explicit MprisPropertiesAdaptor(MprisObject* parent) : QDBusAbstractAdaptor(parent), m_object(parent) {}
public slots:
    QDBusVariant Get(const QString& interface, const QString& name);
    QVariantMap GetAll(const QString& interface);
    void Set(const QString& interface, const QString& name, const QDBusVariant& value);

private:
    /// The adaptors of `interface` (both for an empty name); none, with the error sent, for another.
    std::vector<QObject*> adaptorsOf(const QString& interface);
    MprisObject* m_object;
};

} // namespace sorvel::player
