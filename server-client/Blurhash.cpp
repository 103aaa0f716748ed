/*
 * Reads the placeholder hashes of an item's images, picks the one for a given image tag, and
 * converts image kinds to and from the server's names. Both conversions search the same table, so
 * they cannot disagree.
 */
#include "server-client/Blurhash.h"

#include <array>

namespace sorvel::client {
namespace {

// A new ImageType needs a row here and a larger array size; without a row, toRaw returns a null
// string for it.
constexpr std::array<std::pair<ImageType, const char*>, 13> kImageTypes{{
    {ImageType::Primary, "Primary"},
    {ImageType::Art, "Art"},
    {ImageType::Backdrop, "Backdrop"},
    {ImageType::Banner, "Banner"},
    {ImageType::Logo, "Logo"},
    {ImageType::Thumb, "Thumb"},
    {ImageType::Disc, "Disc"},
    {ImageType::Box, "Box"},
    {ImageType::Screenshot, "Screenshot"},
    {ImageType::Menu, "Menu"},
    {ImageType::Chapter, "Chapter"},
    {ImageType::BoxRear, "BoxRear"},
    {ImageType::Profile, "Profile"},
}};

} // namespace

Blurhash Blurhash::decode(const JsonReader& reader)
{
    Blurhash hash;
    hash.primary = reader.optionalStringMap("Primary");
    hash.backdrop = reader.optionalStringMap("Backdrop");
    return hash;
}

std::optional<QString> Blurhash::pick(const std::optional<StringMap>& map, const std::optional<QString>& tag)
{
    // The fallback at the end dereferences constBegin, which is valid only for a map with entries.
    if (!map || map->isEmpty())
        return std::nullopt;
    // With the entries "a" and "b", tag "b" gives the hash of "b", while tag "z" or no tag gives
    // the first entry's.
    if (tag) {
        const auto it = map->constFind(*tag);
        if (it != map->constEnd())
            return it.value();
    }
    return map->constBegin().value();
}

std::optional<QString> primaryTag(const StringMap& imageTags)
{
    const auto it = imageTags.constFind(QStringLiteral("Primary"));
    if (it == imageTags.constEnd())
        return std::nullopt;
    return it.value();
}

QString toRaw(ImageType type)
{
    for (const auto& [candidate, raw] : kImageTypes)
        if (candidate == type)
            return QString::fromLatin1(raw);
    return {};
}

std::optional<ImageType> imageTypeFromRaw(const QString& raw)
{
    for (const auto& [candidate, text] : kImageTypes)
        if (raw == QLatin1String(text))
            return candidate;
    return std::nullopt;
}

} // namespace sorvel::client
