/*
 * Reads, writes and announces typed settings through constant key descriptions that carry their
 * own default, codec and signal. Settings::value decodes the stored entry or falls back to the
 * default; setValue and remove change the entry under the mutex, release it, then call announce,
 * which reads the value back and emits the key's signal. The templates hold no knowledge of single
 * settings, so adding one takes a signal in Settings and a SettingKey object naming it, plus a
 * codec if none fits its type.
 */
#pragma once
// The app's settings: an INI file in the XDG config folder behind typed keys. Each key has a fixed
// name, a default and a stored form; a missing or unreadable stored value reads as the default and
// stays untouched until the next write. Thread-safe; each key's change signal is delivered on each
// receiver's thread.

#include "Sorvel/model/EqualizerConfiguration.h"
#include "Sorvel/model/PlaybackQueueSnapshot.h"
#include "Sorvel/model/SyncType.h"
#include "Sorvel/model/ValueTypes.h"
#include "Sorvel/model/Version.h"
#include "server-client/ClientVersion.h"

#include <QDateTime>
#include <QMetaMethod>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <memory>
#include <mutex>
#include <optional>

namespace sorvel::model {

// Declared ahead because SettingKey holds a pointer to a member function of Settings, while the
// templates in Settings take a SettingKey.
class Settings;

/// One setting: its name, default, the conversions of its stored form and the signal that tells its changes.
template <class T>
struct SettingKey {
    // The entry's name in the file, read as Latin-1. Renaming it leaves the saved value behind
    // under the old name, and the key reads as its default.
    const char* name;
    // A function, so the default is made anew at each read that needs it. It runs with the
    // Settings mutex held, as encode and decode can, so none of the three may call back into
    // Settings: the mutex is not recursive.
    T (*defaultValue)();
    // What it gives must be readable by decode both as the QVariant returned here and as the text
    // that an INI file makes of it.
    std::optional<QVariant> (*encode)(const T&); // none: nothing is stored (the entry is removed)
    // Where T is itself an optional there are two layers: an empty outer one means unreadable, and
    // a filled outer one holds the setting.
    std::optional<T> (*decode)(const QVariant&); // none: the stored value cannot be read
    // The parameter must be exactly const T&, also for small types such as bool, or the signal's
    // address does not fit this pointer.
    void (Settings::*changed)(const T&);         // emitted by each write and removal of the key
    // Also applies when the stored value is unreadable: the new default then replaces it. Without
    // this flag a fallback is returned and the file is left alone.
    bool storesDefault = false;                  // a drawn default is written at its first read
};

namespace codec {
// native
std::optional<QVariant> encodeBool(const bool& v);
// Accepts a real bool or exactly "true" or "false" as text.
std::optional<bool> decodeBool(const QVariant& v);
std::optional<QVariant> encodeFloat(const float& v);
std::optional<float> decodeFloat(const QVariant& v);
// Gives decimal text, so the default of streamCacheSizeLimit, 1 << 30, would be stored as
// "1073741824".
std::optional<QVariant> encodeByteCount(const qint64& v); // a whole number of bytes, never negative
std::optional<qint64> decodeByteCount(const QVariant& v);
std::optional<QVariant> encodeString(const QString& v);
std::optional<QString> decodeString(const QVariant& v);
std::optional<QVariant> encodeDate(const std::optional<QDateTime>& v);
// Never gives a filled outer optional around an empty inner one: having no date is expressed by
// the absence of the entry, as encodeDate stores nothing for an empty or invalid date.
std::optional<std::optional<QDateTime>> decodeDate(const QVariant& v);
// raw value
std::optional<QVariant> encodeQuality(const PlaybackQuality& v);
std::optional<PlaybackQuality> decodeQuality(const QVariant& v);
// Stores an enum by its raw value, not by its position, so enumerators can be reordered freely,
// while a changed raw value no longer matches what is saved.
template <class E>
std::optional<QVariant> encodeName(const E& v)
{
    return QVariant{toRaw(v)};
}
template <class E>
std::optional<E> decodeName(const QVariant& v)
{
    // Holds for values written in this process too, so toRaw has to give text for an enum that
    // uses this pair.
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return fromRaw<E>(v.toString());
}
// UUID text
std::optional<QVariant> encodeUuid(const QUuid& v);
std::optional<QUuid> decodeUuid(const QVariant& v);
// JSON text
std::optional<QVariant> encodeServerVersion(const std::optional<client::ClientVersion>& v);
std::optional<std::optional<client::ClientVersion>> decodeServerVersion(const QVariant& v);
std::optional<QVariant> encodeUrl(const std::optional<QUrl>& v);
std::optional<std::optional<QUrl>> decodeUrl(const QVariant& v);
std::optional<QVariant> encodeSyncType(const std::optional<SyncType>& v);
std::optional<std::optional<SyncType>> decodeSyncType(const QVariant& v);
std::optional<QVariant> encodeEqualizer(const EqualizerConfiguration& v);
std::optional<EqualizerConfiguration> decodeEqualizer(const QVariant& v);
std::optional<QVariant> encodeVersion(const Version& v);
std::optional<Version> decodeVersion(const QVariant& v);
// The snapshot makes and parses its own JSON text, so this pair does not use the fragment helpers
// of the other JSON forms.
std::optional<QVariant> encodeSnapshot(const std::optional<PlaybackQueueSnapshot>& v);
std::optional<std::optional<PlaybackQueueSnapshot>> decodeSnapshot(const QVariant& v);

// Not repeatable: use it only as the default of a key with storesDefault set, or each read would
// give another identity.
QUuid drawDeviceId();
EqualizerConfiguration defaultEqualizer();
} // namespace codec

// Guards one QSettings object with one mutex. The lock covers a single read or write: a read
// followed by a write based on it is two steps, between which another thread may change the key.
class Settings : public QObject {
    Q_OBJECT
public:
    /// Reads and writes the INI file at `path`.
    explicit Settings(const QString& path, QObject* parent = nullptr);
    // Flushes to disk, so changes made just before shutdown are kept.
    ~Settings() override;

    /// <config>/Sorvel/Sorvel.conf
    static QString defaultPath();

    // Returns the decoded entry, or the key's default when the entry is missing or cannot be
    // decoded. The lock is held from the look-up to the storing of a drawn default, so two threads
    // that read deviceId for the first time get the same UUID: the second finds what the first
    // stored.
    template <class T>
    T value(const SettingKey<T>& key) const
    {
        std::lock_guard lock{m_mutex};
        const QVariant stored = m_settings->value(QLatin1String(key.name));
        // An invalid QVariant means there is no entry. An entry that exists but does not decode
        // falls through to the same default.
        if (stored.isValid()) {
            if (auto decoded = key.decode(stored))
                return *decoded;
        }
        T fallback = key.defaultValue();
        if (key.storesDefault) {
            // Goes straight to QSettings: setValue would lock the mutex again. No change signal is
            // emitted for a default stored this way.
            if (auto encoded = key.encode(fallback))
                m_settings->setValue(QLatin1String(key.name), *encoded);
            // Written to disk at once, so that a crash soon after does not cost the drawn value.
            m_settings->sync();
        }
        return fallback;
    }

    // Stores the value, or removes the entry when encode gives nothing: setting volume to NaN
    // removes it, and the signal then carries the default 1.0. The old value is not compared, so
    // writing an equal value is announced too. The disk write is left to QSettings; call sync
    // where it must happen now.
    template <class T>
    void setValue(const SettingKey<T>& key, const T& value)
    {
        {
            // Held only for this inner block. announce locks the same mutex through value, and a
            // receiver connected directly may read or write settings itself; either would deadlock
            // if the lock were still held.
            std::lock_guard lock{m_mutex};
            if (auto encoded = key.encode(value))
                m_settings->setValue(QLatin1String(key.name), *encoded);
            else
                m_settings->remove(QLatin1String(key.name));
        }
        announce(key);
    }

    // Makes the key read as its default again and announces that. For deviceId this means a new
    // identity: drawn at once if its signal is connected, otherwise at the next read.
    template <class T>
    void remove(const SettingKey<T>& key)
    {
        {
            std::lock_guard lock{m_mutex};
            m_settings->remove(QLatin1String(key.name));
        }
        announce(key);
    }

    /// What is stored under `name`, as the file gives it (tests and migrations).
    QVariant storedValue(const QString& name) const;
    /// Writes pending changes to disk now.
    void sync();

signals:
    // One per key, with the value the key reads as from then on. Emitted on the writing thread, and only
    // while connected (reading the value back costs a decode).
    void regularBitrateChanged(const PlaybackQuality& value);
    // A receiver on another thread gets a copy through its event loop, so the key may have changed
    // again by the time it runs.
    void cellularBitrateChanged(const PlaybackQuality& value);
    void downloadBitrateChanged(const PlaybackQuality& value);
    void albumsSortOrderChanged(const AlbumsListOrder& value);
    void playlistsSortOrderChanged(const PlaylistsSortOrder& value);
    void showEmptyPlaylistsChanged(const bool& value);
    void showEmptyCollectionsChanged(const bool& value);
    void songsSortOrderChanged(const SortOrder& value);
    void favoritesSortOrderChanged(const SortOrder& value);
    void deviceIdChanged(const QUuid& value);
    void usernameChanged(const QString& value);
    void transcodingEnabledChanged(const bool& value);
    void enabledCollectionManagementChanged(const bool& value);
    // For this and the other optional values, an empty one means that nothing readable is stored.
    void serverVersionChanged(const std::optional<client::ClientVersion>& value);
    void alternateServerUrlChanged(const std::optional<QUrl>& value);
    void syncWhenAppStartsChanged(const bool& value);
    void keepFavoritesDownloadedChanged(const bool& value);
    void lastSyncCompletedAtChanged(const std::optional<QDateTime>& value);
    void lastRefreshCompletedAtChanged(const std::optional<QDateTime>& value);
    void syncTypeChanged(const std::optional<SyncType>& value);
    void volumeChanged(const float& value);
    void equalizerConfigurationChanged(const EqualizerConfiguration& value);
    void gainNormalizationEnabledChanged(const bool& value);
    void lastUsedSorvelVersionChanged(const Version& value);
    void migratedTrackDownloadToMarkedForDownloadAtChanged(const bool& value);
    void playbackQueueSnapshotChanged(const std::optional<PlaybackQueueSnapshot>& value);
    void lastFullSyncStartedAtChanged(const std::optional<QDateTime>& value);
    void streamCacheSizeLimitChanged(const qint64& value);
    void windowGeometryChanged(const QString& value);
    void sidebarWidthChanged(const QString& value);
    void upNextShownChanged(const bool& value);
    void serverNameChanged(const QString& value);
    // Keys that other folders keep in the same file.
    void tabViewCustomizationChanged(const QString& value);
    // SettingKey::changed can only point to a member of Settings, so a key defined elsewhere still
    // needs its signal here.
    void initialSyncCompletedAtChanged(const std::optional<QDateTime>& value);

private:
    // Call without holding the mutex. The value is read back rather than passed in, so receivers
    // see what the key really gives after encoding and decoding. If another thread writes in
    // between, they see the later value: with 0.2 written here and 0.8 there, both signals may
    // carry 0.8.
    template <class T>
    void announce(const SettingKey<T>& key)
    {
        // isSignalConnected is a protected member of QObject, so this test has to sit inside the
        // class. For a key with storesDefault, skipping the read also means that no new default is
        // drawn here.
        if (isSignalConnected(QMetaMethod::fromSignal(key.changed)))
            emit(this->*key.changed)(value(key));
    }

    // Mutable because the const readers lock it too. It must be held for each use of m_settings.
    mutable std::mutex m_mutex;
    // Held by pointer, so value can store a drawn default although it is const: constness does not
    // reach the object pointed to.
    std::unique_ptr<QSettings> m_settings;
};

/// The 30 keys, in declaration order.
namespace keys {
using namespace codec;
// Defaults are not written to the file on reading, so changing one here also changes it for
// everyone who never set the key.
inline const SettingKey<PlaybackQuality> regularBitrate{"regularBitrate", [] { return PlaybackQuality::Maximum; }, encodeQuality,
                                                        decodeQuality, &Settings::regularBitrateChanged};
inline const SettingKey<PlaybackQuality> cellularBitrate{"cellularBitrate", [] { return PlaybackQuality::Kbs256; }, encodeQuality,
                                                         decodeQuality, &Settings::cellularBitrateChanged};
inline const SettingKey<PlaybackQuality> downloadBitrate{"downloadBitrate", [] { return PlaybackQuality::Kbs256; }, encodeQuality,
                                                         decodeQuality, &Settings::downloadBitrateChanged};
// The codec templates are named with their enum, since encodeName and decodeName are shared by
// several keys.
inline const SettingKey<AlbumsListOrder> albumsSortOrder{"albumsSortOrder", [] { return AlbumsListOrder::DateAdded; },
                                                         encodeName<AlbumsListOrder>, decodeName<AlbumsListOrder>,
                                                         &Settings::albumsSortOrderChanged};
inline const SettingKey<PlaylistsSortOrder> playlistsSortOrder{"playlistsSortOrder", [] { return PlaylistsSortOrder::Playlist; },
                                                               encodeName<PlaylistsSortOrder>, decodeName<PlaylistsSortOrder>,
                                                               &Settings::playlistsSortOrderChanged};
inline const SettingKey<bool> showEmptyPlaylists{"showEmptyPlaylists", [] { return true; }, encodeBool, decodeBool,
                                                 &Settings::showEmptyPlaylistsChanged};
inline const SettingKey<bool> showEmptyCollections{"showEmptyCollections", [] { return false; }, encodeBool, decodeBool,
                                                   &Settings::showEmptyCollectionsChanged};
// Uses the same enum as favoritesSortOrder, but with an entry, a default and a signal of its own.
inline const SettingKey<SortOrder> songsSortOrder{"songsSortOrder", [] { return SortOrder::AlbumName; }, encodeName<SortOrder>,
                                                  decodeName<SortOrder>, &Settings::songsSortOrderChanged};
inline const SettingKey<SortOrder> favoritesSortOrder{"favoritesSortOrder", [] { return SortOrder::DateAdded; }, encodeName<SortOrder>,
                                                      decodeName<SortOrder>, &Settings::favoritesSortOrderChanged};
// Drawn once and stored, so the device keeps one identity across launches.
inline const SettingKey<QUuid> deviceId{"deviceId", drawDeviceId, encodeUuid, decodeUuid, &Settings::deviceIdChanged, true};
// A missing entry and a stored empty string read alike.
inline const SettingKey<QString> username{"username", [] { return QString{}; }, encodeString, decodeString,
                                          &Settings::usernameChanged};
inline const SettingKey<bool> transcodingEnabled{"transcodingEnabled", [] { return true; }, encodeBool, decodeBool,
                                                 &Settings::transcodingEnabledChanged};
inline const SettingKey<bool> enabledCollectionManagement{"enabledCollectionManagement", [] { return false; }, encodeBool, decodeBool,
                                                          &Settings::enabledCollectionManagementChanged};
// Setting an empty optional removes the entry; there is no stored form for it.
inline const SettingKey<std::optional<client::ClientVersion>> serverVersion{
    "serverVersion", [] { return std::optional<client::ClientVersion>{}; }, encodeServerVersion, decodeServerVersion,
    &Settings::serverVersionChanged};
inline const SettingKey<std::optional<QUrl>> alternateServerUrl{"alternateServerUrl", [] { return std::optional<QUrl>{}; }, encodeUrl,
                                                                decodeUrl, &Settings::alternateServerUrlChanged};
inline const SettingKey<bool> syncWhenAppStarts{"syncWhenAppStarts", [] { return false; }, encodeBool, decodeBool,
                                                &Settings::syncWhenAppStartsChanged};
inline const SettingKey<bool> keepFavoritesDownloaded{"keepFavoritesDownloaded", [] { return false; }, encodeBool, decodeBool,
                                                      &Settings::keepFavoritesDownloadedChanged};
inline const SettingKey<std::optional<QDateTime>> lastSyncCompletedAt{"lastSyncCompletedAt", [] { return std::optional<QDateTime>{}; },
                                                                      encodeDate, decodeDate, &Settings::lastSyncCompletedAtChanged};
inline const SettingKey<std::optional<QDateTime>> lastRefreshCompletedAt{"lastRefreshCompletedAt",
                                                                         [] { return std::optional<QDateTime>{}; }, encodeDate,
                                                                         decodeDate, &Settings::lastRefreshCompletedAtChanged};
inline const SettingKey<std::optional<SyncType>> syncType{"syncType", [] { return std::optional<SyncType>{}; }, encodeSyncType,
                                                          decodeSyncType, &Settings::syncTypeChanged};
inline const SettingKey<float> volume{"volume", [] { return 1.0f; }, encodeFloat, decodeFloat, &Settings::volumeChanged};
inline const SettingKey<EqualizerConfiguration> equalizerConfiguration{"equalizerConfiguration", defaultEqualizer, encodeEqualizer,
                                                                       decodeEqualizer, &Settings::equalizerConfigurationChanged};
inline const SettingKey<bool> gainNormalizationEnabled{"gainNormalizationEnabled", [] { return true; }, encodeBool, decodeBool,
                                                       &Settings::gainNormalizationEnabledChanged};
// The default is asked of Version::current at each read and is not stored, so until something
// writes this key it gives whatever that function returns at the time.
inline const SettingKey<Version> lastUsedSorvelVersion{"lastUsedSorvelVersion", Version::current, encodeVersion, decodeVersion,
                                                       &Settings::lastUsedSorvelVersionChanged};
// Reads as false until true is written, also when the entry is damaged.
inline const SettingKey<bool> migratedTrackDownloadToMarkedForDownloadAt{"migratedTrackDownloadToMarkedForDownloadAt",
                                                                         [] { return false; }, encodeBool, decodeBool,
                                                                         &Settings::migratedTrackDownloadToMarkedForDownloadAtChanged};
// An entry that no longer parses reads as no snapshot, and stays in the file until the next write
// or removal.
inline const SettingKey<std::optional<PlaybackQueueSnapshot>> playbackQueueSnapshot{
    "playbackQueueSnapshot", [] { return std::optional<PlaybackQueueSnapshot>{}; }, encodeSnapshot, decodeSnapshot,
    &Settings::playbackQueueSnapshotChanged};

/// The start of the last completed full sync: the cut-off of the incremental refresh.
inline const SettingKey<std::optional<QDateTime>> lastFullSyncStartedAt{"lastFullSyncStartedAt",
                                                                        [] { return std::optional<QDateTime>{}; }, encodeDate,
                                                                        decodeDate, &Settings::lastFullSyncStartedAtChanged};

/// The most the stream cache keeps on disk, in bytes; the copies used least recently go first.
inline const SettingKey<qint64> streamCacheSizeLimit{"streamCacheSizeLimit", [] { return qint64(1) << 30; }, encodeByteCount,
                                                     decodeByteCount, &Settings::streamCacheSizeLimitChanged};

/// The main window's last geometry ("x,y,width,height"), its sidebar's width and whether its up-next
/// pane showed.
inline const SettingKey<QString> windowGeometry{"windowGeometry", [] { return QString{}; }, encodeString, decodeString,
                                                &Settings::windowGeometryChanged};
// Kept as plain text, so the codec does not check that it is a number; the reader must handle an
// empty string, the default, and text that does not parse.
inline const SettingKey<QString> sidebarWidth{"sidebarWidth", [] { return QString{}; }, encodeString, decodeString,
                                              &Settings::sidebarWidthChanged};
inline const SettingKey<bool> upNextShown{"upNextShown", [] { return false; }, encodeBool, decodeBool, &Settings::upNextShownChanged};

/// The signed-in server's name, from its public information (the sync stores it beside the version).
inline const SettingKey<QString> serverName{"serverName", [] { return QString{}; }, encodeString, decodeString,
                                            &Settings::serverNameChanged};

/// Names kept by other parts of the app in the same file; no key may reuse them.
inline constexpr const char* kReservedNames[] = {"initialSyncCompletedAt", "TabViewCustomization"};
} // namespace keys

} // namespace sorvel::model
