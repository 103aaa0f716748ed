/*
 * Appends JSON text piece by piece to a string held by reference. Each key and value first calls
 * comma(), which writes a separator unless the token comes first in its container or follows a
 * key, and then adds its own text. Nesting isn't checked, so the caller has to pair begins with
 * ends and give each key one value.
 */
#include "test-server/JsonWriter.h"

#include <array>
#include <charconv>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace sorvel::testserver {

namespace {

// Which bytes JSON text must escape: control characters, the quote and the backslash.
constexpr auto kNeedsEscape = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[size_t(c)] = true;
    table['"'] = table['\\'] = true;
    return table;
}();

} // namespace

void JsonWriter::appendEscaped(std::string& out, std::string_view text)
{
    static const char* const kHex = "0123456789abcdef";
    out += '"';
    // Most text needs no escaping: copy runs of plain characters at once.
    const char* run = text.data();
    const char* const end = text.data() + text.size();
    const char* p = run;
#ifdef __SSE2__
    // Sixteen bytes at a time while none of them needs escaping.
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), lastControl = _mm_set1_epi8(0x1f);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // SSE2 has no unsigned byte comparison, so max(v, 0x1f) == 0x1f finds the bytes up to
        // 0x1f. UTF-8 bytes from 0x80 up count as plain.
        const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                             _mm_cmpeq_epi8(_mm_max_epu8(v, lastControl), lastControl));
        // The loop below rescans this block byte by byte and goes on to the end of the text; run
        // hasn't moved, so the skipped blocks are still copied.
        if (_mm_movemask_epi8(special) != 0)
            break;
        p += 16;
    }
#endif
    for (; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (!kNeedsEscape[c])
            continue;
        out.append(run, size_t(p - run));
        run = p + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            // Only control bytes without a short form get here, so the first two digits are 00:
            // byte 0x1b ends in 1b.
            const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            out.append(escape, 6);
        }
        }
    }
    out.append(run, size_t(end - run));
    out += '"';
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    comma();
    appendEscaped(m_out, name);
    m_out += ':';
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text)
{
    comma();
    appendEscaped(m_out, text);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag)
{
    comma();
    m_out += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::value(int64_t number)
{
    comma();
    // The longest int64_t, the minimum, takes 20 characters with its sign, so to_chars has room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    m_out.append(buffer, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::value(double number)
{
    comma();
    // JSON has no NaN or infinity; a 0 keeps the text parseable.
    if (!std::isfinite(number)) {
        m_out += "0";
        return *this;
    }
    char buffer[32];
    // Gives the shortest text that reads back as the same double, at most 24 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    m_out.append(buffer, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::null()
{
    comma();
    m_out += "null";
    return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json)
{
    // The text goes in unchecked, so it must be exactly one complete value.
    comma();
    m_out += json;
    return *this;
}

} // namespace sorvel::testserver
