#pragma once
// A small streaming JSON writer. Item pages are written straight into text rather than built as
// QJsonObjects: a 100k-track listing is dominated by JSON output, and direct writing is an order of
// magnitude faster. Keys are written in the order given, as the real server does.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvel::testserver {

class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : m_out(out) {}

    JsonWriter& beginObject()
    {
        comma();
        m_out += '{';
        m_first = true;
        return *this;
    }
    JsonWriter& endObject()
    {
        m_out += '}';
        m_first = false;
        return *this;
    }
    JsonWriter& beginArray()
    {
        comma();
        m_out += '[';
        m_first = true;
        return *this;
    }
    JsonWriter& endArray()
    {
        m_out += ']';
        m_first = false;
        return *this;
    }

    /// Writes `"name":`; the next value or container follows without a comma.
    JsonWriter& key(std::string_view name);
    /// A literal name is one of this server's member names, plain letters: written as it stands, without
    /// the scan for characters to escape (an item has about a hundred members).
    template <size_t N>
    JsonWriter& key(const char (&name)[N])
    {
        comma();
        m_out += '"';
        m_out.append(name, std::char_traits<char>::length(name));
        m_out.append("\":", 2);
        m_afterKey = true;
        return *this;
    }

    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view{text}); }
    JsonWriter& value(bool flag);
    JsonWriter& value(int64_t number);
    JsonWriter& value(int number) { return value(int64_t(number)); }
    JsonWriter& value(uint32_t number) { return value(int64_t(number)); }
    JsonWriter& value(double number);
    JsonWriter& null();
    /// Inserts already encoded JSON text as one value.
    JsonWriter& raw(std::string_view json);

    template <typename T>
    JsonWriter& member(std::string_view name, const T& v)
    {
        key(name);
        return value(v);
    }
    template <size_t N, typename T>
    JsonWriter& member(const char (&name)[N], const T& v)
    {
        key(name);
        return value(v);
    }

    static void appendEscaped(std::string& out, std::string_view text);

private:
    void comma()
    {
        if (m_afterKey) {
            m_afterKey = false;
            return;
        }
        if (!m_first)
            m_out += ',';
        m_first = false;
    }

    std::string& m_out;
    bool m_first = true;
    bool m_afterKey = false;
};

} // namespace sorvel::testserver
