#include "UnifiedBlurHash/Base83.h"

#include <array>

namespace unifiedblurhash {

namespace {

// Digit of each Latin-1 character, -1 for characters outside the alphabet; built at compile time, so
// concurrent first use needs no guard.
constexpr std::array<int, 256> makeDigitTable()
{
    std::array<int, 256> table{};
    for (int& d : table)
        d = -1;
    for (int i = 0; i < 83; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr auto kDigits = makeDigitTable();

} // namespace

std::uint64_t base83Value(QStringView text) noexcept
{
    std::uint64_t value = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const int digit = u < 256 ? kDigits[u] : -1;
        if (digit < 0)
            continue;
        value = value * 83 + std::uint64_t(digit);
    }
    return value;
}

QString base83Digits(std::uint64_t value, int length)
{
    QString text(length, QLatin1Char('0'));
    for (int p = length - 1; p >= 0; --p) {
        text[p] = QLatin1Char(kAlphabet[value % 83]);
        value /= 83;
    }
    return text;
}

} // namespace unifiedblurhash
