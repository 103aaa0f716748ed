#include "test-server/JsonWriter.h"

#include <charconv>
#include <cmath>

namespace sorvel::testserver {

void JsonWriter::appendEscaped(std::string& out, std::string_view text)
{
    static const char* const kHex = "0123456789abcdef";
    out += '"';
    // Most text needs no escaping: copy runs of plain characters at once.
    size_t plain = 0;
    while (plain < text.size()) {
        const auto c = static_cast<unsigned char>(text[plain]);
        if (c < 0x20 || c == '"' || c == '\\')
            break;
        ++plain;
    }
    out.append(text.data(), plain);
    text.remove_prefix(plain);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += ch;
            }
        }
    }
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
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    m_out.append(buffer, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::value(double number)
{
    comma();
    if (!std::isfinite(number)) {
        m_out += "0";
        return *this;
    }
    char buffer[32];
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
    comma();
    m_out += json;
    return *this;
}

} // namespace sorvel::testserver
