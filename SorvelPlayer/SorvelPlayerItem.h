#pragma once
// One entry of the play queue: a track id and its optional loudness gain in dB.

#include <QHash>
#include <QString>

#include <bit>
#include <cstdint>
#include <optional>

namespace sorvel::player {

struct SorvelPlayerItem {
    QString id;
    std::optional<float> normalizationGain;

    // Present gains compare as floats (so NaN never equals itself); two absent gains are equal.
    friend bool operator==(const SorvelPlayerItem& a, const SorvelPlayerItem& b)
    {
        if (a.id != b.id || a.normalizationGain.has_value() != b.normalizationGain.has_value())
            return false;
        return !a.normalizationGain || *a.normalizationGain == *b.normalizationGain;
    }
};

inline size_t qHash(const SorvelPlayerItem& item, size_t seed = 0) noexcept
{
    seed = ::qHash(item.id, seed);
    if (!item.normalizationGain)
        return ::qHash(0, seed);
    const float g = *item.normalizationGain == 0.0f ? 0.0f : *item.normalizationGain; // -0 hashes as 0
    return ::qHash(std::bit_cast<std::uint32_t>(g), ::qHash(1, seed));
}

} // namespace sorvel::player

template <>
struct std::hash<sorvel::player::SorvelPlayerItem> {
    size_t operator()(const sorvel::player::SorvelPlayerItem& item) const noexcept { return sorvel::player::qHash(item); }
};
