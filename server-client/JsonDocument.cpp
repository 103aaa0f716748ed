/*
 * Parses JSON in one pass into a flat array of nodes that refer to the kept bytes by offset, then
 * answers lookups from it. Strings and numbers are checked while parsing but converted only when
 * asked for. Each object also owns a contiguous run of key entries, which member() scans by
 * fingerprint. Accessors take node indexes of the same document and do not check the node's type.
 * Node arrays and recent strings are cached per thread.
 */
#include "server-client/JsonDocument.h"

#include "server-client/DecodingError.h"

#include <array>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sorvel::client::json {
namespace {

// The coding path stays empty because a syntax error belongs to the whole text. The position
// counts bytes, so it runs ahead of the character count after non-ASCII text.
[[noreturn]] void invalid(const char* what, qsizetype at)
{
    throw DecodingError{DecodingError::Kind::DataCorrupted,
                        {},
                        QStringLiteral("The given data was not valid JSON: %1 at byte %2.").arg(QLatin1String(what)).arg(at)};
}

// Bytes that end the fast scan of a string: the closing quote, an escape, a control character.
constexpr auto kStringStop = [] {
    std::array<bool, 256> stop{};
    for (int c = 0; c < 0x20; ++c)
        stop[std::size_t(c)] = true;
    stop['"'] = true;
    stop['\\'] = true;
    return stop;
}();

// Expects a hex digit that the parser has already checked; anything that is not a digit or a to f
// is treated as an upper-case letter.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// The text of a string node with its escapes resolved; surrogate pairs joined, lone ones kept as they are.
QString unescape(const char* text, std::uint32_t length)
{
    QString out;
    // Enough for the whole result: UTF-16 never needs more units than UTF-8 has bytes, and escapes
    // only shrink the text.
    out.reserve(qsizetype(length));
    // Plain bytes are collected and converted together, because a multi-byte UTF-8 character
    // cannot be converted one byte at a time.
    QByteArray run;
    auto flush = [&] {
        if (!run.isEmpty()) {
            out += QString::fromUtf8(run);
            run.clear();
        }
    };
    for (std::uint32_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c != '\\') {
            run += c;
            continue;
        }
        // Needs no bounds check: Parser::string() accepted the text only with every escape
        // complete.
        const char e = text[++i];
        switch (e) {
        case 'b': run += '\b'; break;
        case 'f': run += '\f'; break;
        case 'n': run += '\n'; break;
        case 'r': run += '\r'; break;
        case 't': run += '\t'; break;
        case 'u': {
            // The bytes collected so far come before this character, so they must be written out
            // first.
            flush();
            char16_t unit = 0;
            for (int k = 1; k <= 4; ++k)
                unit = char16_t(unit * 16 + hexValue(text[i + std::uint32_t(k)]));
            i += 4;
            out += QChar(unit);
            break;
        }
        default: run += e; break; // '"', '\\', '/'
        }
    }
    flush();
    return out;
}

// A recursive-descent parser that appends nodes in document order, so a container comes directly
// before its contents. It fills the caller's arrays, which lets their memory be reused; when it
// throws, they are left partly filled.
class Parser {
public:
    Parser(const QByteArray& bytes, std::vector<Node>& nodes, std::vector<KeyEntry>& keys, std::vector<KeyEntry>& openKeys)
        : m_data{bytes.constData()}
        , m_size{bytes.size()}
        , m_nodes{nodes}
        , m_keys{keys}
        , m_openKeys{openKeys}
    {
    }

    void run()
    {
        // Offsets, lengths and node indexes are stored in 32 bits, and every node takes at least
        // one byte of text, so this limit keeps them all in range.
        if (m_size > qsizetype(UINT32_MAX / 2))
            invalid("document too large", 0);
        skipSpace();
        value(0);
        skipSpace();
        if (m_pos != m_size)
            invalid("unexpected text after the value", m_pos);
    }

private:
    void skipSpace()
    {
        while (m_pos < m_size) {
            const char c = m_data[m_pos];
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                break;
            ++m_pos;
        }
    }

    // The end of the text reads as NUL, which matches no token, so truncated input ends in the
    // ordinary error branches without separate checks.
    char peek() const { return m_pos < m_size ? m_data[m_pos] : '\0'; }

    std::uint32_t push(Node node)
    {
        m_nodes.push_back(node);
        return std::uint32_t(m_nodes.size() - 1);
    }

    void value(int depth)
    {
        // Bounds the recursion between value() and container(), so deeply nested input fails with
        // an error and does not exhaust the stack.
        if (depth > Document::kMaxDepth)
            invalid("nesting too deep", m_pos);
        switch (peek()) {
        case '{': return container(depth, Type::Object);
        case '[': return container(depth, Type::Array);
        case '"': return string();
        case 't': return literal("true", Type::Bool, true);
        case 'f': return literal("false", Type::Bool, false);
        case 'n': return literal("null", Type::Null, false);
        // Also receives the end of the text and any stray character, which number() refuses.
        default: return number();
        }
    }

    void literal(const char* text, Type type, bool flag)
    {
        const auto length = qsizetype(std::strlen(text));
        // The length comparison comes first so that memcmp does not read past the end.
        if (m_size - m_pos < length || std::memcmp(m_data + m_pos, text, std::size_t(length)) != 0)
            invalid("unexpected character", m_pos);
        m_pos += length;
        const auto index = std::uint32_t(m_nodes.size());
        // `next` is the index just past a node's subtree; a leaf has only itself, so it is index +
        // 1.
        m_nodes.push_back(Node{type, flag, 0, 0, index + 1});
    }

    void number()
    {
        const qsizetype start = m_pos;
        // Set by a decimal point or an exponent. It becomes the node's flag and sends
        // wholeNumber() through a double, even for 1e3.
        bool fraction = false;
        if (peek() == '-')
            ++m_pos;
        // A leading zero ends the integer part: in "012" the number is 0, and the caller then
        // refuses the "1".
        if (peek() == '0') {
            ++m_pos;
        } else if (peek() >= '1' && peek() <= '9') {
            while (peek() >= '0' && peek() <= '9')
                ++m_pos;
        } else {
            invalid("unexpected character", m_pos);
        }
        if (peek() == '.') {
            fraction = true;
            ++m_pos;
            if (!(peek() >= '0' && peek() <= '9'))
                invalid("digit expected", m_pos);
            while (peek() >= '0' && peek() <= '9')
                ++m_pos;
        }
        if (peek() == 'e' || peek() == 'E') {
            fraction = true;
            ++m_pos;
            if (peek() == '+' || peek() == '-')
                ++m_pos;
            if (!(peek() >= '0' && peek() <= '9'))
                invalid("digit expected", m_pos);
            while (peek() >= '0' && peek() <= '9')
                ++m_pos;
        }
        const auto index = std::uint32_t(m_nodes.size());
        m_nodes.push_back(Node{Type::Number, fraction, std::uint32_t(start), std::uint32_t(m_pos - start), index + 1});
    }

    // The first byte at or after `p` that ends the fast scan of a string, or `end`.
    static const char* stringStop(const char* p, const char* end)
    {
#if defined(__SSE2__)
        // Sixteen bytes at a time: most strings (ids, names, keys) hold no escape.
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        // There is no unsigned byte comparison in SSE2, so control characters are found by
        // maximum: max(byte, 0x1f) equals 0x1f only for bytes up to 0x1f. 0x0a matches, while 0xc3
        // from UTF-8 text stays 0xc3 and does not.
        const __m128i control = _mm_set1_epi8(0x1f);
        while (end - p >= 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)),
                                              _mm_cmpeq_epi8(_mm_max_epu8(chunk, control), control));
            // Bit n of the mask stands for byte n, so the lowest set bit is the first stop: a mask
            // of 0b1000 gives p + 3.
            if (const int mask = _mm_movemask_epi8(stop))
                return p + __builtin_ctz(unsigned(mask));
            p += 16;
        }
#endif
        // Handles the last fewer than sixteen bytes, or the whole string where SSE2 is not
        // available.
        while (p < end && !kStringStop[static_cast<unsigned char>(*p)])
            ++p;
        return p;
    }

    void string(bool key = false)
    {
        const char* const data = m_data;
        const char* const end = data + m_size;
        const char* p = data + m_pos + 1; // after the opening quote
        const qsizetype start = p - data;
        bool escapes = false;
        for (;;) {
            p = stringStop(p, end);
            if (p >= end)
                invalid("unterminated string", start);
            if (*p == '"')
                break;
            if (static_cast<unsigned char>(*p) < 0x20)
                invalid("control character in string", p - data);
            // An escape.
            escapes = true;
            if (end - p < 2)
                invalid("unterminated string", start);
            // strchr also finds the terminating NUL of its list, so a NUL byte after the backslash
            // has to be excluded explicitly below.
            const char e = p[1];
            if (e == 'u') {
                // Backslash, "u" and four digits make six bytes.
                if (end - p < 6)
                    invalid("bad unicode escape", p - data);
                for (int i = 2; i < 6; ++i)
                    if (!std::isxdigit(static_cast<unsigned char>(p[i])))
                        invalid("bad unicode escape", p - data);
                p += 6;
            } else if (e != '\0' && std::strchr("\"\\/bfnrt", e)) {
                p += 2;
            } else {
                invalid("bad escape", p - data);
            }
        }
        const auto index = std::uint32_t(m_nodes.size());
        // The node covers the text between the quotes. In {"id":7} the key has start 2 and length
        // 2, and parsing goes on at byte 5.
        const auto length = std::uint32_t((p - data) - start);
        m_nodes.push_back(Node{Type::String, escapes, std::uint32_t(start), length, index + 1});
        m_pos = (p - data) + 1; // after the closing quote
        // Only member names get a key entry; it waits in m_openKeys until the object around it
        // closes.
        if (key) {
            if (!escapes) {
                m_openKeys.push_back(KeyEntry{keyFingerprint(data + start, length), index});
            } else {
                // Lookups compare an escaped key with theirs as Latin-1 text (see member()).
                const QByteArray text = unescape(data + start, length).toLatin1();
                m_openKeys.push_back(KeyEntry{keyFingerprint(text.constData(), std::uint32_t(text.size())), index});
            }
        }
    }

    // An array or an object; an object's members are a key node followed by the value's nodes.
    void container(int depth, Type type)
    {
        const bool isObject = type == Type::Object;
        const char close = isObject ? '}' : ']';
        ++m_pos;
        // Pushed before the contents to keep document order, then completed by index at the end,
        // because a reference would dangle once the vector grows. {"a":[1,2],"b":null} gives
        // object 0, key 1, array 2, numbers 3 and 4, key 5, null 6; the array's next is 5 and the
        // object's is 7.
        const std::uint32_t index = push(Node{type, false, 0, 0, 0});
        std::uint32_t count = 0;
        skipSpace();
        if (peek() == close) {
            ++m_pos;
        } else {
            for (;;) {
                skipSpace();
                if (isObject) {
                    if (peek() != '"')
                        invalid("member name expected", m_pos);
                    string(true);
                    skipSpace();
                    if (peek() != ':')
                        invalid("':' expected", m_pos);
                    ++m_pos;
                    skipSpace();
                }
                value(depth + 1);
                ++count;
                skipSpace();
                if (peek() == ',') {
                    ++m_pos;
                    // Goes back to expecting a member or an element, so a trailing comma is
                    // refused.
                    continue;
                }
                if (peek() == close) {
                    ++m_pos;
                    break;
                }
                invalid(isObject ? "',' or '}' expected" : "',' or ']' expected", m_pos);
            }
        }
        // Counts elements for an array and name-value pairs for an object, not nodes.
        m_nodes[index].length = count;
        m_nodes[index].next = std::uint32_t(m_nodes.size());
        // In {"a":{"x":1},"b":2} the inner object closes first and moves "x" to m_keys[0]. The
        // outer one then finds "a" and "b" on top and moves them to m_keys[1] and m_keys[2], so
        // its start is 1.
        if (isObject) {
            // This object's keys are the last `count` still open; the objects inside it took theirs.
            m_nodes[index].start = std::uint32_t(m_keys.size());
            m_keys.insert(m_keys.end(), m_openKeys.end() - count, m_openKeys.end());
            m_openKeys.resize(m_openKeys.size() - count);
        }
    }

    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    std::vector<Node>& m_nodes;
    std::vector<KeyEntry>& m_keys;
    std::vector<KeyEntry>& m_openKeys; // keys of the objects not yet closed, innermost last
};

} // namespace

namespace {

// The node array of the document parsed last on this thread, kept for the next one: a page's array is
// about a megabyte, and allocating and freeing that for every page makes the allocator consolidate its
// free lists each time.
// Numbers the documents, so that a string kept from one is never taken for another's.
std::atomic<std::uint64_t> g_documents{0};

struct Spares {
    std::vector<Node> nodes;
    std::vector<KeyEntry> keys;
    std::vector<KeyEntry> openKeys;
};
thread_local Spares t_spares;
// Only arrays of about a page's size are worth keeping; huge ones would stay allocated for good.
constexpr std::size_t kSpareNodesLimit = 128 * 1024; // 2.5 MB; a page of 200 tracks takes about 50,000
constexpr std::size_t kSpareKeysLimit = 64 * 1024;

// Clearing keeps the capacity, which is the point of the reuse. While another document on this
// thread holds the array, the spare is empty and a new one starts from nothing.
template <class T>
std::vector<T> takeSpare(std::vector<T>& spare)
{
    std::vector<T> out = std::move(spare);
    spare = {};
    out.clear();
    return out;
}

// Keeps the larger of the two arrays, judged by capacity, as long as it is within the limit. The
// caller must be done with `used`, since its contents may be moved away.
template <class T>
void keepSpare(std::vector<T>& spare, std::vector<T>& used, std::size_t limit)
{
    if (used.capacity() > spare.capacity() && used.capacity() <= limit)
        spare = std::move(used);
}

} // namespace

// The serial is incremented before use, so the first document gets 1 and 0 stays free to mark an
// empty slot in the string cache.
Document::Document(QByteArray bytes)
    : m_bytes{std::move(bytes)}
    , m_nodes{takeSpare(t_spares.nodes)}
    , m_keys{takeSpare(t_spares.keys)}
    , m_serial{++g_documents}
{
    // A guess of one node per eight bytes, so 800 bytes reserve 104; denser text just makes the
    // vector grow.
    m_nodes.reserve(std::size_t(m_bytes.size() / 8 + 4));
    std::vector<KeyEntry> openKeys = takeSpare(t_spares.openKeys);
    // The destructor does not run when a constructor throws, so the arrays are handed back here.
    try {
        Parser{m_bytes, m_nodes, m_keys, openKeys}.run();
    } catch (...) {
        keepSpare(t_spares.openKeys, openKeys, kSpareKeysLimit);
        keepSpare(t_spares.nodes, m_nodes, kSpareNodesLimit);
        keepSpare(t_spares.keys, m_keys, kSpareKeysLimit);
        throw;
    }
    keepSpare(t_spares.openKeys, openKeys, kSpareKeysLimit);
}

// The arrays go to the thread that destroys the document, which need not be the one that parsed
// it.
Document::~Document()
{
    keepSpare(t_spares.nodes, m_nodes, kSpareNodesLimit);
    keepSpare(t_spares.keys, m_keys, kSpareKeysLimit);
}

namespace {

// Keys are short: comparing them here beats a call to memcmp.
bool sameBytes(const char* a, const char* b, std::uint32_t length)
{
    for (; length >= 8; a += 8, b += 8, length -= 8) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        // Copying avoids misaligned reads, since keys start at any byte offset.
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y)
            return false;
    }
    for (; length > 0; ++a, ++b, --length)
        if (*a != *b)
            return false;
    return true;
}

} // namespace

// `object` must be an object's node, because only there is `start` an index into m_keys. If a name
// occurs twice, the one the scan meets first is returned.
std::optional<std::uint32_t> Document::member(std::uint32_t object, const char* key, MemberHint* hint) const
{
    const Node& container = m_nodes[object];
    const auto keyLength = std::uint32_t(std::strlen(key));
    const std::uint32_t fingerprint = keyFingerprint(key, keyLength);
    const KeyEntry* const keys = m_keys.data() + container.start;
    // Decoders read keys in roughly the order the server writes them, so the scan starts after the member
    // found last and wraps around.
    std::uint32_t position = 0;
    // Node 0 is the document's top value and never a key, so index 0 marks an unused hint. A
    // position at or past the end, as after the last member or in a smaller object, falls back to
    // 0.
    if (hint && hint->index != 0 && hint->position < container.count())
        position = hint->position;
    // `n` limits the scan to one full round. With four members and position 2 the order is 2, 3,
    // 0, 1.
    for (std::uint32_t n = 0; n < container.count(); ++n, ++position) {
        if (position == container.count())
            position = 0;
        const KeyEntry& entry = keys[position];
        // Different names can share a fingerprint, so a match still has to be confirmed by
        // comparing the text.
        if (entry.fingerprint != fingerprint)
            continue;
        const Node& name = m_nodes[entry.node];
        // A key takes exactly one node, and its value's node comes right after it.
        const std::uint32_t value = entry.node + 1;
        if (!name.flag) {
            if (name.length == keyLength && sameBytes(m_bytes.constData() + name.start, key, keyLength)) {
                if (hint)
                    *hint = MemberHint{entry.node, position + 1};
                return value;
            }
        } else if (unescape(m_bytes.constData() + name.start, name.length) == QLatin1String(key)) {
            // The hint is left as it was; it affects only where a scan starts, not what can be
            // found.
            return value;
        }
    }
    return std::nullopt;
}

namespace {

// Short texts repeat all through a page (codecs, containers, stream types, genres, artist and album names
// and ids): the string last made of each is kept, per thread, and shared instead of made again.
struct RecentString {
    std::uint64_t document = 0; // Document::m_serial of the text's document; 0: empty
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    QString text;
};
constexpr std::uint32_t kRecentLength = 48;
constexpr std::size_t kRecentSlots = 1024;
thread_local std::array<RecentString, kRecentSlots> t_recent;
// Hashes only the ends and the length: ten bytes give head 0 to 7 and tail 2 to 9. Texts that
// differ only in the middle share a slot and replace each other, which costs speed but not
// correctness, as string() compares the whole text.
std::size_t recentSlot(const char* text, std::uint32_t length)
{
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    if (length >= 8) {
        std::memcpy(&head, text, 8);
        std::memcpy(&tail, text + length - 8, 8);
    } else {
        std::memcpy(&head, text, length);
    }
    const std::uint64_t hash = (head * 0x9E3779B97F4A7C15ULL) ^ (tail * 0xC2B2AE3D27D4EB4FULL) ^ length;
    return std::size_t((hash ^ (hash >> 32)) % kRecentSlots);
}

} // namespace

QString Document::string(std::uint32_t stringNode) const
{
    const Node& node = m_nodes[stringNode];
    if (node.flag)
        return unescape(m_bytes.constData() + node.start, node.length);
    const char* const text = m_bytes.constData() + node.start;
    if (node.length == 0 || node.length > kRecentLength)
        return QString::fromUtf8(text, qsizetype(node.length));
    RecentString& recent = t_recent[recentSlot(text, node.length)];
    // The order matters: recent.start is an offset into the document that filled the slot, so the
    // serial must match before the bytes there are read.
    if (recent.document == m_serial && recent.length == node.length
        && std::memcmp(m_bytes.constData() + recent.start, text, node.length) == 0)
        return recent.text;
    recent.text = QString::fromUtf8(text, qsizetype(node.length));
    recent.document = m_serial;
    recent.start = node.start;
    recent.length = node.length;
    return recent.text;
}

// The view points into the document's own bytes and must not outlive them. Text with escapes gives
// none, because its raw bytes are not its value.
std::optional<QByteArrayView> Document::plainBytes(std::uint32_t stringNode) const
{
    const Node& node = m_nodes[stringNode];
    if (node.flag)
        return std::nullopt;
    return QByteArrayView{m_bytes.constData() + node.start, qsizetype(node.length)};
}

std::optional<std::int64_t> Document::wholeNumber(std::uint32_t numberNode) const
{
    const Node& node = m_nodes[numberNode];
    const char* first = m_bytes.constData() + node.start;
    const char* last = first + node.length;
    if (!node.flag) {
        std::int64_t value = 0;
        // Overflow counts as failure here: 9223372036854775808, one above the largest value, gives
        // none.
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc{} || end != last)
            return std::nullopt;
        return value;
    }
    const double d = number(numberNode);
    // The range is half-open because -2^63 fits in 64 bits and 2^63 does not. So 1e3 gives 1000,
    // while 1.5 and 1e19 give none.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
        return std::nullopt;
    return std::int64_t(d);
}

double Document::number(std::uint32_t numberNode) const
{
    const Node& node = m_nodes[numberNode];
    double value = 0;
    const char* first = m_bytes.constData() + node.start;
    // Reads in place up to the node's length, needing no terminator and ignoring the locale.
    if (std::from_chars(first, first + node.length, value).ec == std::errc{})
        return value;
    // Out of range: strtod's answer (±HUGE_VAL or 0) keeps such a number from passing as a whole number.
    return std::strtod(std::string{first, node.length}.c_str(), nullptr);
}

// Gives the source text as written, with escapes unresolved. Meant for strings and numbers: a
// container's length is a count and not a byte length, and literals store no range, so they give
// empty text.
QString Document::text(std::uint32_t index) const
{
    const Node& node = m_nodes[index];
    return QString::fromUtf8(m_bytes.constData() + node.start, qsizetype(node.length));
}

} // namespace sorvel::client::json
