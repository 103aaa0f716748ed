/*
 * Converts the equaliser state to and from its stored JSON and hashes it. Reading demands every
 * member through the strict json readers and throws at the first that is absent or of the wrong
 * type; writing gives the same shape back.
 */
#include "Sorvel/model/EqualizerConfiguration.h"

#include "Sorvel/model/JsonForm.h"
#include "Sorvel/model/StoreError.h"

#include <QHash>
#include <QJsonValue>

#include <bit>
#include <cmath>
#include <cstdint>

namespace sorvel::model {

EqualizerConfiguration EqualizerConfiguration::fromJson(const QJsonObject& object)
{
    EqualizerConfiguration c;
    c.bypass = json::requiredBool(object, "bypass");
    const QJsonObject settingObject = json::requiredObject(object, "setting");
    // Tested ahead of requiredObject so that a setting without this key gets its own message.
    if (!settingObject.contains(QLatin1String("custom")))
        throw DecodingError("Invalid number of keys found, expected one.");
    const QJsonObject custom = json::requiredObject(settingObject, "custom");
    for (std::size_t i = 0; i < 6; ++i)
        c.setting.custom[i] = static_cast<float>(json::requiredNumber(custom, ("_" + std::to_string(i)).c_str()));
    return c;
}

QJsonObject EqualizerConfiguration::toJson() const
{
    QJsonObject custom;
    for (std::size_t i = 0; i < 6; ++i) {
        if (!std::isfinite(setting.custom[i]))
            throw DecodingError("Unable to encode Float." + std::string{std::isnan(setting.custom[i]) ? "nan" : "inf"}
                                + " directly in JSON.");
        // Plain widening would store a gain of 0.1f as 0.10000000149011612.
        custom.insert(QStringLiteral("_%1").arg(i), json::shortestNumber(setting.custom[i]));
    }
    return QJsonObject{{QStringLiteral("bypass"), bypass},
                       {QStringLiteral("setting"), QJsonObject{{QStringLiteral("custom"), custom}}}};
}

std::size_t qHash(const EqualizerConfiguration& c, std::size_t seed) noexcept
{
    seed = ::qHash(c.bypass, seed);
    seed = ::qHash(0, seed); // the one case
    for (float gain : c.setting.custom) {
        // Equality treats 0 and -0 as the same, but their bits differ, so they must be made alike
        // before hashing.
        const float g = gain == 0.0f ? 0.0f : gain; // -0 hashes as 0
        seed = ::qHash(std::bit_cast<std::uint32_t>(g), seed);
    }
    return seed;
}

} // namespace sorvel::model
