#pragma once
// The user's equaliser state: the whole-equaliser bypass and the gains of the six bands. Stored as the
// setting "equalizerConfiguration"; band frequencies and bandwidths are the engine's, not part of it
// (playback lays a configuration onto the engine's unit).

#include <QJsonObject>

#include <array>
#include <cstddef>

namespace sorvel::model {

struct EqualizerConfiguration {
    /// The band gains in dB, bands 0 to 5 (the only kind of setting there is).
    struct Setting {
        std::array<float, 6> custom{};
        friend bool operator==(const Setting&, const Setting&) = default;
    };

    bool bypass = false;
    Setting setting;

    EqualizerConfiguration() = default;
    EqualizerConfiguration(bool bypassed, std::array<float, 6> gains) : bypass(bypassed), setting{gains} {}
    /// {"bypass":…,"setting":{"custom":{"_0":…,…,"_5":…}}}. Throws DecodingError.
    static EqualizerConfiguration fromJson(const QJsonObject& object);
    /// Throws DecodingError for a gain that is not a finite number (JSON cannot hold it).
    QJsonObject toJson() const;

    // NaN gains never compare equal, as floats.
    friend bool operator==(const EqualizerConfiguration&, const EqualizerConfiguration&) = default;
};

std::size_t qHash(const EqualizerConfiguration& c, std::size_t seed = 0) noexcept;

} // namespace sorvel::model
