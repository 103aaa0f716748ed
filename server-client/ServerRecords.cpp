/*
 * Turns JSON replies of the server into plain records, and writes lyrics and play-state reports
 * back to JSON. Each decode pulls its keys from a JsonReader; nested records are read by handing
 * their own decode to the reader's object or array call. A bad value ends decoding through the
 * reader's error, so no half-filled record reaches the caller. Where a toJson exists it writes the
 * keys its decode reads, so the two must change together.
 */
#include "server-client/ServerRecords.h"

#include <QJsonArray>

namespace sorvel::client {

// Also serves as the probe in answersAsJellyfin, which takes a failed decode for another kind of
// server; making a key optional would loosen that test.
SystemInfoPublicResponse SystemInfoPublicResponse::decode(const JsonReader& reader)
{
    SystemInfoPublicResponse info;
    info.id = reader.string("Id");
    info.localAddress = reader.string("LocalAddress");
    info.serverName = reader.string("ServerName");
    info.versionText = reader.string("Version");
    return info;
}

User::Policy User::Policy::decode(const JsonReader& reader)
{
    Policy policy;
    policy.isAdministrator = reader.boolean("IsAdministrator");
    policy.enableCollectionManagement = reader.optionalBoolean("EnableCollectionManagement").value_or(false);
    policy.enableAudioPlaybackTranscoding = reader.boolean("EnableAudioPlaybackTranscoding");
    return policy;
}

User User::decode(const JsonReader& reader)
{
    User user;
    user.id = reader.string("Id");
    user.name = reader.string("Name");
    user.policy = reader.object("Policy", &Policy::decode);
    return user;
}

TrackLyricsItem::TextRow TrackLyricsItem::TextRow::decode(const JsonReader& reader)
{
    return TextRow{reader.string("Text"), reader.optionalInt64("Start")};
}

QJsonObject TrackLyricsItem::TextRow::toJson() const
{
    QJsonObject object{{QStringLiteral("Text"), text}};
    // Tests presence, not value: a line at tick 0 keeps its Start of 0, while an untimed line gets
    // no key and decodes to none again.
    if (start)
        object.insert(QStringLiteral("Start"), *start);
    return object;
}

TrackLyricsItem TrackLyricsItem::decode(const JsonReader& reader) { return TrackLyricsItem{reader.array("Lyrics", &TextRow::decode)}; }

QJsonObject TrackLyricsItem::toJson() const
{
    // An empty lyrics list still writes an empty array, because decode requires the key.
    QJsonArray lines;
    for (const TextRow& row : lyrics)
        lines.append(row.toJson());
    return QJsonObject{{QStringLiteral("Lyrics"), lines}};
}

QString toText(PlayState::EventName event)
{
    switch (event) {
    case PlayState::EventName::Pause: return QStringLiteral("pause");
    case PlayState::EventName::Play: return QStringLiteral("unpause");
    case PlayState::EventName::Seek: return QString{};
    case PlayState::EventName::TimeUpdate: return QStringLiteral("timeupdate");
    case PlayState::EventName::VolumeChange: return QStringLiteral("volumechange");
    }
    return {};
}

// Searches by running toText over the events, so both directions share one table. A new enumerator
// must be added to this list as well, or its text would be written but not recognised.
std::optional<PlayState::EventName> eventNameFromText(const QString& text)
{
    using E = PlayState::EventName;
    for (E event : {E::Pause, E::Play, E::Seek, E::TimeUpdate, E::VolumeChange})
        if (toText(event) == text)
            return event;
    return std::nullopt;
}

// The two tick counts are neighbours of the same type, so swapped arguments would compile
// unnoticed.
PlayState PlayState::make(QString itemId, QUuid playSessionId, bool isPaused, bool isMuted, quint64 playbackStartTimeTicks,
                          quint64 positionTicks, float playbackRate)
{
    PlayState state;
    state.itemId = std::move(itemId);
    state.eventName = EventName::TimeUpdate;
    state.playSessionId = playSessionId;
    state.isPaused = isPaused;
    state.isMuted = isMuted;
    state.playbackRate = playbackRate;
    state.playbackStartTimeTicks = playbackStartTimeTicks;
    state.positionTicks = positionTicks;
    return state;
}

PlayState PlayState::decode(const JsonReader& reader)
{
    PlayState state;
    state.itemId = reader.string("ItemId");
    // An absent name leaves eventName empty, but an unknown one such as "stop" is an error.
    if (const auto text = reader.optionalString("EventName")) {
        state.eventName = eventNameFromText(*text);
        if (!state.eventName)
            reader.fail(DecodingError::Kind::DataCorrupted, "EventName",
                        QStringLiteral("Cannot initialize EventName from invalid String value %1").arg(*text));
    }
    const QString session = reader.string("PlaySessionId");
    state.playSessionId = QUuid::fromString(session);
    // fromString reports malformed text by returning a null UUID, so this test is the parse check.
    if (state.playSessionId.isNull())
        reader.fail(DecodingError::Kind::DataCorrupted, "PlaySessionId",
                    QStringLiteral("Attempted to decode UUID from invalid UUID string."));
    state.isPaused = reader.boolean("IsPaused");
    state.isMuted = reader.boolean("IsMuted");
    state.playbackRate = float(reader.number("PlaybackRate"));
    const qint64 start = reader.int64("PlaybackStartTimeTicks");
    const qint64 position = reader.int64("PositionTicks");
    // Checked before the casts below: -1 would turn into 18446744073709551615. When both are
    // negative, the error names PlaybackStartTimeTicks.
    if (start < 0 || position < 0)
        reader.fail(DecodingError::Kind::DataCorrupted, start < 0 ? "PlaybackStartTimeTicks" : "PositionTicks",
                    QStringLiteral("Parsed JSON number does not fit in UInt64."));
    state.playbackStartTimeTicks = quint64(start);
    state.positionTicks = quint64(position);
    return state;
}

QJsonObject PlayState::toJson() const
{
    // The tick counts go out as qint64, the widest integer QJsonValue holds; decode accepts none
    // outside that range.
    QJsonObject object{
        {QStringLiteral("ItemId"), itemId},
        {QStringLiteral("PlaySessionId"), playSessionId.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("IsPaused"), isPaused},
        {QStringLiteral("IsMuted"), isMuted},
        {QStringLiteral("PlaybackRate"), double(playbackRate)},
        {QStringLiteral("PlaybackStartTimeTicks"), qint64(playbackStartTimeTicks)},
        {QStringLiteral("PositionTicks"), qint64(positionTicks)},
    };
    if (eventName)
        object.insert(QStringLiteral("EventName"), toText(*eventName));
    return object;
}

} // namespace sorvel::client
