/*
 * Turns an incoming httplib request into data the handlers can query, and builds the replies they
 * send back. The Call constructor splits the raw target into query items and path segments; the
 * lookups by name then scan those items afresh on every call and change nothing. A value that
 * fails to convert to a number or a truth value leaves as an HttpError with status 400. The
 * authorization value has a parser of its own, and gzip packs a finished body. Targets are split
 * at their separators first and decoded afterwards, so escaped separators remain data.
 */
#include "test-server/Call.h"

#include "test-server/Ids.h"
#include "test-server/JsonWriter.h"

#include <httplib.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <vector>

namespace sorvel::testserver {

namespace {

// The result is a view into the caller's text and must not outlive it. Blanks and tabs go; line
// breaks stay.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

// Takes the finished JSON by value and moves it in; problem() builds on this and then replaces the
// content type.
Reply Reply::jsonBody(std::string body, int status)
{
    Reply r;
    r.status = status;
    r.contentType = "application/json; charset=utf-8";
    r.body = std::move(body);
    r.json = true;
    return r;
}

Reply Reply::text(int status, std::string body)
{
    Reply r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = std::move(body);
    return r;
}

Reply Reply::empty(int status)
{
    Reply r;
    r.status = status;
    return r;
}

Reply Reply::problem(std::string_view key, std::string_view message)
{
    std::string body;
    JsonWriter json{body};
    // The writer appends to body, so the chain has to close its outer object before body is moved
    // into the reply. The message ends up as the one element of an array under errors[key].
    json.beginObject()
        .member("type", "https://tools.ietf.org/html/rfc9110#section-15.5.1")
        .member("title", "One or more validation errors occurred.")
        .member("status", 400)
        .key("errors")
        .beginObject()
        .key(key)
        .beginArray()
        .value(message)
        .endArray()
        .endObject()
        .endObject();
    Reply r = jsonBody(std::move(body), 400);
    r.contentType = "application/problem+json; charset=utf-8";
    return r;
}

std::string urlDecode(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both digits must exist and be hex, else the "%" is kept as it stands: "%41" gives 4 * 16
        // + 1 = 65, "A", while "100%" comes through unchanged. Decoded bytes are not looked at
        // again, so "%2541" becomes "%41".
        if (c == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            out += char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<QueryItem> parseQuery(std::string_view raw)
{
    std::vector<QueryItem> out;
    while (!raw.empty()) {
        const size_t amp = raw.find('&');
        const std::string_view item = raw.substr(0, amp);
        raw = amp == std::string_view::npos ? std::string_view{} : raw.substr(amp + 1);
        if (item.empty())
            continue;
        // Cutting at the first "=" lets "a=b=c" keep the value "b=c". "a=" gets an empty value and
        // "a" none at all.
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            out.push_back({urlDecode(item, true), std::nullopt});
        else
            out.push_back({urlDecode(item.substr(0, eq), true), urlDecode(item.substr(eq + 1), true)});
    }
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The casts matter: std::tolower is undefined for a negative char other than EOF, and bytes
    // above 127 can be negative.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string lowerCase(std::string_view text)
{
    std::string out{text};
    for (auto& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Keeps a reference to the request, which therefore has to outlive the Call. params, auth, session
// and fault stay at their defaults here.
Call::Call(const httplib::Request& req) : request(req), method(req.method), path(req.path)
{
    const size_t mark = req.target.find('?');
    if (mark != std::string::npos)
        rawQuery = req.target.substr(mark + 1);
    query = parseQuery(rawQuery);
    // Segments come from the raw target, each decoded on its own: an escaped "/" stays inside its
    // segment, as the real server's routing keeps it.
    std::string_view rest{req.target};
    rest = rest.substr(0, rest.find('?'));
    // "/Items//a%2Fb?x=1" gives "Items" and "a/b": the empty pieces of leading or doubled slashes
    // are dropped, and a "+" stays a plus.
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        if (!piece.empty())
            segments.push_back(urlDecode(piece, false));
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
}

std::string Call::header(const std::string& name) const { return request.get_header_value(name); }

std::optional<std::string> Call::q(std::string_view name) const
{
    // The first item of that name decides even when it is empty: "a=&a=1" yields nothing, not "1".
    for (const auto& item : query)
        if (equalsIgnoreCase(item.name, name))
            return item.value && !item.value->empty() ? item.value : std::nullopt;
    return std::nullopt;
}

// Unlike q(), this also reports an item with an empty value or none.
bool Call::has(std::string_view name) const
{
    for (const auto& item : query)
        if (equalsIgnoreCase(item.name, name))
            return true;
    return false;
}

std::vector<std::string> Call::list(std::string_view name, char delimiter) const
{
    std::vector<std::string> out;
    for (const auto& item : query) {
        if (!equalsIgnoreCase(item.name, name) || !item.value)
            continue;
        std::string_view rest{*item.value};
        // The end is tested after the piece is taken, so the last one is not lost: "ids=1,
        // 2,,3&IDS=4" gives 1, 2, 3 and 4.
        while (true) {
            const size_t cut = rest.find(delimiter);
            const std::string_view piece = trim(rest.substr(0, cut));
            if (!piece.empty())
                out.emplace_back(piece);
            if (cut == std::string_view::npos)
                break;
            rest.remove_prefix(cut + 1);
        }
    }
    return out;
}

std::optional<int64_t> Call::integer(std::string_view name) const
{
    const auto text = q(name);
    if (!text)
        return std::nullopt;
    int64_t value = 0;
    // from_chars accepts neither a leading plus nor blanks and stops at the first character that
    // does not fit. Comparing ptr with the end rejects "12x"; ec reports text without digits or a
    // number beyond 64 bits.
    const auto result = std::from_chars(text->data(), text->data() + text->size(), value);
    if (result.ec != std::errc{} || result.ptr != text->data() + text->size())
        throw HttpError{400, "The value '" + *text + "' is not valid for " + std::string{name} + "."};
    return value;
}

std::optional<bool> Call::boolean(std::string_view name) const
{
    const auto text = q(name);
    if (!text)
        return std::nullopt;
    if (equalsIgnoreCase(*text, "true"))
        return true;
    if (equalsIgnoreCase(*text, "false"))
        return false;
    throw HttpError{400, "The value '" + *text + "' is not valid for " + std::string{name} + "."};
}

std::map<std::string, std::string> parseAuthorization(std::string_view value, bool legacy)
{
    std::map<std::string, std::string> out;
    value = trim(value);
    const size_t blank = value.find(' ');
    // A bare scheme gives an empty map, just as an unknown one does below, so the caller sees
    // missing fields rather than an error.
    if (blank == std::string_view::npos)
        return out;
    const std::string_view scheme = value.substr(0, blank);
    if (!equalsIgnoreCase(scheme, "MediaBrowser") && !(legacy && equalsIgnoreCase(scheme, "Emby")))
        return out;
    const std::string_view rest = value.substr(blank + 1);
    bool quoted = false;
    std::string key, current;
    bool inKey = true;
    auto finish = [&] {
        std::string_view v = trim(current);
        // Trimming came first, so blanks outside the quotes are gone while those inside survive.
        // An opening quote without its partner is dropped too.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        else if (!v.empty() && v.front() == '"')
            v.remove_prefix(1);
        const std::string k{trim(key)};
        // A repeated key overwrites the earlier value, and a field without a key is dropped.
        if (!k.empty())
            out[k] = urlDecode(v, true);
        key.clear();
        current.clear();
        inKey = true;
    };
    // Quotes toggle the state and are also copied into the field, since finish() strips them.
    // Client="A, B", Token=x=y gives "A, B" and "x=y": the comma is quoted, and once inKey is
    // false a further "=" is plain text.
    for (const char c : rest) {
        if (c == '"')
            quoted = !quoted;
        if (!quoted && inKey && c == '=') {
            inKey = false;
            continue;
        }
        if (!quoted && c == ',') {
            finish();
            continue;
        }
        (inKey ? key : current) += c;
    }
    // The last field has no comma behind it, so it is closed here.
    if (!key.empty() || !current.empty())
        finish();
    return out;
}

std::string gzip(std::string_view data)
{
    // ISA-L's fastest level: several times quicker than zlib's level 1 at a similar ratio; a listing
    // page of 200 tracks is about half a megabyte of JSON and its compression must not dominate.
    thread_local std::vector<uint8_t> levelBuffer(ISAL_DEF_LVL1_DEFAULT);
    // The explicit length is needed because the header holds zero bytes, at which the string would
    // otherwise end.
    std::string out{"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10}; // gzip header: deflate, no name, Unix
    // Stored blocks bound the output; the trailer (CRC and length) follows the deflate data.
    out.resize(10 + data.size() + data.size() / 16 + 1024);
    isal_zstream stream;
    // Init resets the stream to its defaults, so the settings below have to follow it.
    isal_deflate_init(&stream);
    stream.level = 1;
    // Level 1 needs scratch memory from the caller; with one buffer per thread, concurrent calls
    // do not share it.
    stream.level_buf = levelBuffer.data();
    stream.level_buf_size = uint32_t(levelBuffer.size());
    stream.gzip_flag = IGZIP_GZIP_NO_HDR;
    stream.end_of_stream = 1;
    stream.flush = NO_FLUSH;
    stream.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(data.data()));
    stream.avail_in = uint32_t(data.size());
    stream.next_out = reinterpret_cast<uint8_t*>(out.data() + 10);
    stream.avail_out = uint32_t(out.size() - 10);
    while (true) {
        if (isal_deflate(&stream) != COMP_OK)
            throw std::runtime_error("deflate failed");
        if (stream.internal_state.state == ZSTATE_END)
            break;
        if (stream.avail_out > 0)
            throw std::runtime_error("deflate stopped short");
        // Out of room (not expected within the bound): give it more and go on.
        const size_t used = 10 + stream.total_out;
        out.resize(out.size() * 2);
        // resize may move the string, so the output pointer is worked out afresh from the bytes
        // already used.
        stream.next_out = reinterpret_cast<uint8_t*>(out.data() + used);
        stream.avail_out = uint32_t(out.size() - used);
    }
    // total_out leaves out the ten header bytes written by hand.
    out.resize(10 + stream.total_out);
    return out;
}

} // namespace sorvel::testserver
