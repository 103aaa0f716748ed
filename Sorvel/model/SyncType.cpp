/*
 * Converts a sync step and its progress to and from JSON, where the one recognised key names the
 * case and its payload sits beneath it. Reading goes through onlyCase, which turns that key into
 * an index: SyncType casts it to a Kind, ProgressState picks a factory by it. SyncType::toJson
 * looks its key up in the same table by Kind.
 */
#include "Sorvel/model/SyncType.h"

#include "Sorvel/model/JsonForm.h"
#include "Sorvel/model/StoreError.h"

#include <QStringList>

#include <array>

namespace sorvel::model {
namespace {

// Must keep the order of SyncType::Kind, because indexes are cast to Kind and back: "albums" is at
// 5, as is Kind::Albums.
constexpr std::array<const char*, 9> kCaseNames{"libraries", "profile", "serverInfo", "remoteEvents", "artists",
                                                "albums",    "tracks",  "playlists",  "collections"};

// The one member whose name is a case name; other members are ignored.
template <std::size_t N>
std::size_t onlyCase(const QJsonObject& object, const std::array<const char*, N>& names)
{
    std::optional<std::size_t> found;
    int matches = 0;
    for (std::size_t i = 0; i < N; ++i) {
        if (object.contains(QLatin1String(names[i]))) {
            found = i;
            ++matches;
        }
    }
    // Two known names fail just as none does, so the later one never silently wins. Past this
    // check `found` is set, which the dereference needs.
    if (matches != 1)
        throw DecodingError("Invalid number of keys found, expected one.");
    return *found;
}

} // namespace

ProgressState ProgressState::fromJson(const QJsonObject& object)
{
    static constexpr std::array<const char*, 2> kNames{"indeterminate", "determinate"};
    const std::size_t which = onlyCase(object, kNames);
    const QJsonObject inner = json::requiredObject(object, kNames[which]);
    if (which == 0)
        return indeterminate();
    const auto current = json::requiredInteger(inner, "current");
    const auto total = json::requiredInteger(inner, "total");
    return counted(current, total);
}

QJsonObject ProgressState::toJson() const
{
    if (!determinate)
        return QJsonObject{{QStringLiteral("indeterminate"), QJsonObject{}}};
    return QJsonObject{{QStringLiteral("determinate"),
                        QJsonObject{{QStringLiteral("current"), qint64(current)}, {QStringLiteral("total"), qint64(total)}}}};
}

SyncType SyncType::fromJson(const QJsonObject& object)
{
    const std::size_t which = onlyCase(object, kCaseNames);
    const QJsonObject inner = json::requiredObject(object, kCaseNames[which]);
    SyncType type;
    type.kind = static_cast<Kind>(which);
    // For the first four kinds the inner object must exist but is not looked into, and progress
    // keeps its default.
    if (hasProgress(type.kind))
        type.progress = ProgressState::fromJson(json::requiredObject(inner, "_0"));
    return type;
}

QJsonObject SyncType::toJson() const
{
    QJsonObject inner;
    if (hasProgress(kind))
        inner.insert(QStringLiteral("_0"), progress.toJson());
    return QJsonObject{{QString::fromLatin1(kCaseNames[static_cast<std::size_t>(kind)]), inner}};
}

} // namespace sorvel::model
