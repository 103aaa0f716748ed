#pragma once
// The base-83 digits of the BlurHash text form.

#include <QString>

#include <cstdint>

namespace unifiedblurhash {

/// The 83 characters, digit 0 first.
inline constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz#$%*+,-.:;=?@[]^_{|}~";

/// The value of `text` read as base-83 digits, most significant first. Characters outside the alphabet
/// are skipped: they neither multiply nor add. Thread-safe.
std::uint64_t base83Value(QStringView text) noexcept;

/// `value` as exactly `length` base-83 digits, most significant first (higher digits are dropped).
QString base83Digits(std::uint64_t value, int length);

} // namespace unifiedblurhash
