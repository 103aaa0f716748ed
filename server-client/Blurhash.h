#pragma once
// The BlurHash placeholders of an item's images ("ImageBlurHashes": kind → tag → hash) and the
// server's image kinds.

#include "server-client/JsonReader.h"

#include <optional>

namespace sorvel::client {

struct Blurhash {
    std::optional<StringMap> primary;  // "Primary": tag → BlurHash
    std::optional<StringMap> backdrop; // "Backdrop": tag → BlurHash

    /// Reads "Primary", then "Backdrop"; other kinds are ignored.
    static Blurhash decode(const JsonReader& reader);

    /// The hash of one image out of a kind's map: the entry of `tag` when the map holds it (the server
    /// also puts other items' hashes into these maps, an album's for a track), else the first entry.
    /// None for a missing or empty map.
    static std::optional<QString> pick(const std::optional<StringMap>& map, const std::optional<QString>& tag);

    friend bool operator==(const Blurhash&, const Blurhash&) = default;
};

/// The "Primary" entry of an item's "ImageTags" map.
std::optional<QString> primaryTag(const StringMap& imageTags);

enum class ImageType {
    Primary,
    Art,
    Backdrop,
    Banner,
    Logo,
    Thumb,
    Disc,
    Box,
    Screenshot,
    Menu,
    Chapter,
    BoxRear,
    Profile,
};

QString toRaw(ImageType type);
/// Exact, case-sensitive; none for any other text.
std::optional<ImageType> imageTypeFromRaw(const QString& raw);

} // namespace sorvel::client
