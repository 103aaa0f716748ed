/*
 * Converts the saved play queue to JSON text and back. The position goes from nanoseconds to a
 * 128-bit count of attoseconds, split into two 64-bit numbers, and reading reverses this. Reading
 * checks the JSON's structure first, then takes the position's digits from the raw text, and
 * throws DecodingError at the first part that does not fit.
 */
#include "Sorvel/model/PlaybackQueueSnapshot.h"

#include "Sorvel/model/StoreError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdint>
#include <string>

namespace sorvel::model {
namespace {

// Attoseconds outgrow 64 bits after about 18.4 seconds, so the arithmetic needs a wider type.
__extension__ typedef __int128 Int128;
constexpr std::int64_t kAttosPerNano = 1'000'000'000;

// QJsonArray does the quoting and escaping, so the result can be placed in the object text as it
// stands.
QString arrayText(const QStringList& list)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

QStringList strings(const QJsonValue& value, const char* key)
{
    if (!value.isArray())
        throw DecodingError(std::string{"Expected an array of strings for key \""} + key + "\".");
    QStringList out;
    for (const QJsonValue element : value.toArray()) {
        if (!element.isString())
            throw DecodingError(std::string{"Expected a string in \""} + key + "\".");
        out << element.toString();
    }
    return out;
}

} // namespace

QString PlaybackQueueSnapshot::toJsonText() const
{
    // Widened before multiplying, or the product would overflow. 20 s is 2×10^19 attoseconds: high
    // is 1 and low is 1553255926290448384. A negative position has a negative high half, while low
    // stays an unsigned bit pattern.
    const Int128 attos = Int128(currentDuration.count()) * kAttosPerNano;
    const auto high = static_cast<std::int64_t>(attos >> 64);
    const auto low = static_cast<std::uint64_t>(attos & ~std::uint64_t{0});
    // One arg() call with all the texts replaces the markers in a single pass; chained calls would
    // also replace a "%1" inside an id. An absent upNext is written as an empty array.
    return QStringLiteral("{\"currentDuration\":[%1,%2],\"history\":%3,\"upNext\":%4,\"upcoming\":%5}")
        .arg(QString::number(high), QString::number(low), arrayText(history), arrayText(upNext.value_or(QStringList{})),
             arrayText(upcoming));
}

PlaybackQueueSnapshot PlaybackQueueSnapshot::fromJsonText(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw DecodingError("The given data was not a JSON object.");
    const QJsonObject object = doc.object();

    const QJsonValue duration = object.value(QLatin1String("currentDuration"));
    // isDouble() accepts any JSON number; the pattern below narrows this to whole numbers written
    // in plain digits.
    if (!duration.isArray() || duration.toArray().size() != 2 || !duration.toArray()[0].isDouble()
        || !duration.toArray()[1].isDouble())
        throw DecodingError("Expected \"currentDuration\" as two integers.");

    PlaybackQueueSnapshot snapshot;
    // The low half goes past what a double holds exactly: read both numbers from the text itself.
    static const QRegularExpression exact{QStringLiteral("\"currentDuration\"\\s*:\\s*\\[\\s*(-?\\d+)\\s*,\\s*(\\d+)\\s*\\]")};
    const auto match = exact.match(text);
    // Both flags stay false without a match, and a number too large for its 64-bit half clears its
    // flag, so one test covers both cases.
    bool highOk = false;
    bool lowOk = false;
    const qlonglong high = match.hasMatch() ? match.captured(1).toLongLong(&highOk) : 0;
    const qulonglong low = match.hasMatch() ? match.captured(2).toULongLong(&lowOk) : 0;
    if (!highOk || !lowOk)
        throw DecodingError("Expected \"currentDuration\" as two integers.");
    const Int128 attos = (Int128(high) << 64) | Int128(low);
    // The division drops any part below a nanosecond, rounding toward zero.
    snapshot.currentDuration = std::chrono::nanoseconds{static_cast<std::int64_t>(attos / kAttosPerNano)};

    // Checked apart from strings() so that a missing key and a value of the wrong type give
    // different messages.
    if (!object.contains(QLatin1String("history")))
        throw DecodingError("No value associated with key \"history\".");
    if (!object.contains(QLatin1String("upcoming")))
        throw DecodingError("No value associated with key \"upcoming\".");
    snapshot.history = strings(object.value(QLatin1String("history")), "history");
    snapshot.upcoming = strings(object.value(QLatin1String("upcoming")), "upcoming");
    const QJsonValue upNext = object.value(QLatin1String("upNext"));
    if (!upNext.isUndefined() && !upNext.isNull())
        snapshot.upNext = strings(upNext, "upNext");
    return snapshot;
}

} // namespace sorvel::model
