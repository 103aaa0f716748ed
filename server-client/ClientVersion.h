#pragma once
// A Jellyfin server's version as three integers (Client::Version). Parsed from the server's version
// text, stored as JSON under the setting "serverVersion", shown as dotted text, compared in order.

#include <QJsonObject>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

namespace sorvel::client {

class JsonReader;

struct ClientVersion {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;

    /// Splits at ".", drops empty pieces and pieces that are not base-10 64-bit integers; exactly three
    /// integers remaining make a version, anything else none. Never throws.
    static std::optional<ClientVersion> fromText(const QString& text);

    /// {"major":…,"minor":…,"patch":…}; all three required integers, or none.
    static std::optional<ClientVersion> fromJson(const QJsonObject& object);
    /// The same, strict: throws DecodingError naming the missing or mistyped member.
    static ClientVersion decode(const JsonReader& reader);
    QJsonObject toJson() const;

    /// "10.9.11"
    QString description() const;

    // clang-tidy 14 takes the 0 that a defaulted <=> compares its categories with for a null pointer.
    friend auto operator<=>(const ClientVersion&, const ClientVersion&) = default; // NOLINT(modernize-use-nullptr)
};

} // namespace sorvel::client
