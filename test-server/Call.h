#pragma once
// One request as the handlers see it: the decoded path and its segments, the query items decoded and in
// the order sent, the fields of the "MediaBrowser" authorization value, and the reply they build.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace httplib {
struct Request;
}

namespace sorvel::testserver {

struct Session;
struct ActiveFault;

struct QueryItem {
    std::string name;
    std::optional<std::string> value; // none for an item without "="
};

struct Reply {
    int status = 200;
    std::string contentType;
    std::string body;
    bool json = false;
    // A slice of shared bytes (files), sent without copying; `chunked` sends it without a length.
    std::shared_ptr<const std::string> blob;
    size_t offset = 0;
    size_t length = 0;
    bool chunked = false;
    std::vector<std::pair<std::string, std::string>> headers;

    static Reply jsonBody(std::string body, int status = 200);
    static Reply text(int status, std::string body);
    static Reply empty(int status);
    /// The ASP.NET validation-problem reply of a bad route value or body.
    static Reply problem(std::string_view key, std::string_view message);
};

/// Thrown by handlers to answer with an error status.
struct HttpError : std::runtime_error {
    HttpError(int code, std::string text = {}) : std::runtime_error(text), status(code), body(std::move(text)) {}
    int status;
    std::string body;
};

class Call {
public:
    explicit Call(const httplib::Request& request);

    const httplib::Request& request;
    std::string method;
    std::string path;
    std::string rawQuery;
    std::vector<std::string> segments;
    std::vector<QueryItem> query;
    std::map<std::string, std::string> params; // route values by their pattern names
    std::map<std::string, std::string> auth;   // fields of the authorization value
    const Session* session = nullptr;
    const ActiveFault* fault = nullptr;

    std::string header(const std::string& name) const;
    std::string param(const std::string& name) const
    {
        auto it = params.find(name);
        return it == params.end() ? std::string{} : it->second;
    }

    /// The first value of a query item, names compared case-insensitively; an empty value counts as
    /// absent, as the server's model binding has it.
    std::optional<std::string> q(std::string_view name) const;
    bool has(std::string_view name) const;
    /// A list parameter: every item of that name, split at `delimiter`, pieces trimmed, empty ones dropped.
    std::vector<std::string> list(std::string_view name, char delimiter = ',') const;
    /// 400 when present and not an integer.
    std::optional<int64_t> integer(std::string_view name) const;
    std::optional<bool> boolean(std::string_view name) const;
};

std::string urlDecode(std::string_view text, bool plusIsSpace);
std::vector<QueryItem> parseQuery(std::string_view raw);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
std::string lowerCase(std::string_view text);

/// Parses a "MediaBrowser" (or, when `legacy`, "Emby") authorization value as the server does: quotes
/// toggle, "=" and "," outside quotes separate, values are unquoted and URL-decoded.
std::map<std::string, std::string> parseAuthorization(std::string_view value, bool legacy);

/// gzip at a fast level; JSON pages are large and compression must not dominate a listing.
std::string gzip(std::string_view data);

} // namespace sorvel::testserver
