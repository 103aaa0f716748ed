/*
 * Converts settings between their C++ values and the form kept in the INI file, and opens, reads
 * and flushes that file. An encoder that gives nothing makes Settings::setValue remove the entry;
 * a decoder that gives nothing makes Settings::value fall back to the default. Decoders have to
 * cope with a value written in this process as well as with the text found after a restart. The
 * JSON forms pass through asText and jsonFragment, some of them also through decodeObject. The
 * Settings methods at the end hold the mutex around their use of the QSettings object.
 */
#include "Sorvel/model/Settings.h"

#include "Sorvel/model/JsonForm.h"
#include "Sorvel/model/StoreError.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTimeZone>

#include <cmath>

namespace sorvel::model {

namespace codec {
namespace {

// An INI file gives back text; values written in this process come back with their own type.
std::optional<QString> asText(const QVariant& v)
{
    // Tested by exact type, without converting: QSettings gives an unquoted INI value with commas
    // as a string list, and that counts as unreadable here.
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<QJsonValue> jsonFragment(const QVariant& v)
{
    const auto text = asText(v);
    if (!text)
        return std::nullopt;
    return json::decodeFragment(*text);
}

// Runs fromObject only on a JSON object. A DecodingError becomes an empty result, so a damaged
// entry reads as the default; other exceptions pass through to the caller of Settings::value.
template <class T, class F>
std::optional<T> decodeObject(const QVariant& v, F&& fromObject)
{
    const auto value = jsonFragment(v);
    if (!value || !value->isObject())
        return std::nullopt;
    try {
        return fromObject(value->toObject());
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<QVariant> encodeBool(const bool& v) { return QVariant{v}; }
std::optional<bool> decodeBool(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const auto text = asText(v);
    // An empty optional equals no string, so a value that is neither bool nor text falls through
    // to the end. The match is exact: "True" and "1" are unreadable.
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<QVariant> encodeFloat(const float& v)
{
    // NaN and the infinities are not stored; setting one removes the entry, and the key reads as
    // its default again.
    if (!std::isfinite(v))
        return std::nullopt;
    return QVariant{json::shortestNumber(v)};
}
std::optional<float> decodeFloat(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return v.toFloat();
    // toFloat reads by the C locale whatever the user's is, so the decimal mark is a point.
    const auto text = asText(v);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const float f = text->toFloat(&ok);
    if (!ok)
        return std::nullopt;
    return f;
}

std::optional<QVariant> encodeByteCount(const qint64& v)
{
    if (v < 0)
        return std::nullopt;
    return QVariant{QString::number(v)};
}
std::optional<qint64> decodeByteCount(const QVariant& v)
{
    // Only text is read, which is what encodeByteCount stores, so a value reads alike before and
    // after a restart. " 2048 " gives 2048; "-1", "1.5" and a number too large for qint64 give
    // nothing.
    const auto text = asText(v);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 n = text->trimmed().toLongLong(&ok);
    if (!ok || n < 0)
        return std::nullopt;
    return n;
}

std::optional<QVariant> encodeString(const QString& v) { return QVariant{v}; }
std::optional<QString> decodeString(const QVariant& v) { return asText(v); }

std::optional<QVariant> encodeDate(const std::optional<QDateTime>& v)
{
    if (!v || !v->isValid())
        return std::nullopt;
    // Stored in UTC with milliseconds, so a later change of time zone does not move the moment:
    // 12:00:00.250 at +02:00 is written as 10:00:00.250Z.
    return QVariant{v->toUTC().toString(Qt::ISODateWithMs)};
}
std::optional<std::optional<QDateTime>> decodeDate(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return std::optional<QDateTime>{v.toDateTime()};
    const auto text = asText(v);
    if (!text)
        return std::nullopt;
    // Text without a zone is taken as local time, then converted to UTC below.
    const QDateTime date = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return std::optional<QDateTime>{date.toUTC()};
}

std::optional<QVariant> encodeQuality(const PlaybackQuality& v) { return QVariant{toRaw(v)}; }
std::optional<PlaybackQuality> decodeQuality(const QVariant& v)
{
    // The raw number keeps its integer type until the file is read again; after that it arrives as
    // text and is parsed below.
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return playbackQualityFromRaw(v.toLongLong());
    const auto text = asText(v);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const long long raw = text->toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return playbackQualityFromRaw(raw);
}

std::optional<QVariant> encodeUuid(const QUuid& v) { return QVariant{v.toString(QUuid::WithoutBraces).toUpper()}; }
std::optional<QUuid> decodeUuid(const QVariant& v)
{
    const auto text = asText(v);
    // 36 characters is the form without braces that encodeUuid writes. QUuid::fromString would
    // also take the 38 characters of the braced form, so the length is tested first.
    if (!text || text->size() != 36)
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(*text);
    // Malformed text and the all-zero UUID both give a null QUuid, which is not accepted as an
    // identity.
    if (uuid.isNull())
        return std::nullopt;
    return uuid;
}

std::optional<QVariant> encodeServerVersion(const std::optional<client::ClientVersion>& v)
{
    if (!v)
        return std::nullopt;
    return QVariant{json::encodeFragment(v->toJson())};
}
std::optional<std::optional<client::ClientVersion>> decodeServerVersion(const QVariant& v)
{
    const auto value = jsonFragment(v);
    if (!value || !value->isObject())
        return std::nullopt;
    const auto version = client::ClientVersion::fromJson(value->toObject());
    if (!version)
        return std::nullopt;
    return std::optional<client::ClientVersion>{*version};
}

std::optional<QVariant> encodeUrl(const std::optional<QUrl>& v)
{
    if (!v)
        return std::nullopt;
    // Kept as a JSON string, so decodeUrl expects a JSON string value and not the bare address.
    return QVariant{json::encodeFragment(QJsonValue{v->toString(QUrl::FullyEncoded)})};
}
std::optional<std::optional<QUrl>> decodeUrl(const QVariant& v)
{
    const auto value = jsonFragment(v);
    if (!value || !value->isString())
        return std::nullopt;
    // Strict mode refuses malformed text where the default mode would try to repair it.
    const QUrl url{value->toString(), QUrl::StrictMode};
    if (!url.isValid() || value->toString().isEmpty())
        return std::nullopt;
    return std::optional<QUrl>{url};
}

std::optional<QVariant> encodeSyncType(const std::optional<SyncType>& v)
{
    if (!v)
        return std::nullopt;
    return QVariant{json::encodeFragment(v->toJson())};
}
std::optional<std::optional<SyncType>> decodeSyncType(const QVariant& v)
{
    auto decoded = decodeObject<SyncType>(v, SyncType::fromJson);
    if (!decoded)
        return std::nullopt;
    // Wrapped once more: the outer optional says that the entry was readable, the inner one holds
    // the setting.
    return std::optional<SyncType>{*decoded};
}

std::optional<QVariant> encodeEqualizer(const EqualizerConfiguration& v)
{
    try {
        return QVariant{json::encodeFragment(v.toJson())};
    } catch (const DecodingError&) {
        return std::nullopt; // a gain that is not a finite number is not stored
    }
}
std::optional<EqualizerConfiguration> decodeEqualizer(const QVariant& v)
{
    return decodeObject<EqualizerConfiguration>(v, EqualizerConfiguration::fromJson);
}

std::optional<QVariant> encodeVersion(const Version& v) { return QVariant{json::encodeFragment(v.toJson())}; }
std::optional<Version> decodeVersion(const QVariant& v)
{
    const auto value = jsonFragment(v);
    if (!value || !value->isObject())
        return std::nullopt;
    return Version::fromJson(value->toObject());
}

std::optional<QVariant> encodeSnapshot(const std::optional<PlaybackQueueSnapshot>& v)
{
    if (!v)
        return std::nullopt;
    return QVariant{v->toJsonText()};
}
std::optional<std::optional<PlaybackQueueSnapshot>> decodeSnapshot(const QVariant& v)
{
    const auto text = asText(v);
    if (!text)
        return std::nullopt;
    try {
        return std::optional<PlaybackQueueSnapshot>{PlaybackQueueSnapshot::fromJsonText(*text)};
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// Gives a new random UUID at each call; the identity lasts only because its key stores the first
// one drawn.
QUuid drawDeviceId() { return QUuid::createUuid(); }

// Every band at 0 dB, the equaliser on.
EqualizerConfiguration defaultEqualizer() { return EqualizerConfiguration{}; }

} // namespace codec

Settings::Settings(const QString& path, QObject* parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

// Writes pending changes before the QSettings object goes. The lock waits for a call already
// running, but no other thread may start one once destruction has begun.
Settings::~Settings()
{
    std::lock_guard lock{m_mutex};
    m_settings->sync();
}

QString Settings::defaultPath()
{
    // The generic location has no organisation or application name appended by Qt, so the folder
    // is spelled out here.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Sorvel/Sorvel.conf");
}

QVariant Settings::storedValue(const QString& name) const
{
    std::lock_guard lock{m_mutex};
    // Skips decoding, defaults and the storing of a drawn default. A missing entry gives an
    // invalid QVariant.
    return m_settings->value(name);
}

void Settings::sync()
{
    std::lock_guard lock{m_mutex};
    // QSettings::sync also takes in changes that other processes made to the file. Other threads'
    // reads and writes wait until it ends.
    m_settings->sync();
}

} // namespace sorvel::model
