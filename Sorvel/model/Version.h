#pragma once
// The app's own version as three integers, stored as the setting "lastUsedSorvelVersion".

#include <QJsonObject>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

namespace sorvel::model {

struct Version {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;

    /// Splits at ".", drops empty pieces and pieces that are not decimal 64-bit integers; exactly three
    /// numbers left make a version, anything else none.
    static std::optional<Version> fromString(const QString& text);
    /// The running build's version.
    static Version current();

    static std::optional<Version> fromJson(const QJsonObject& object); // all three integers required
    QJsonObject toJson() const;
    QString description() const; // "1.4.2"

    // clang-tidy reads the 0 that a defaulted <=> compares with as a null pointer.
    friend auto operator<=>(const Version&, const Version&) = default; // NOLINT(modernize-use-nullptr)
};

} // namespace sorvel::model
