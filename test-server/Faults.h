#pragma once
// Fault injection for tests: a rule matches requests by method, path pattern and query pattern and, for
// its next N matches, changes how they are answered. Every matching rule applies; when several set the
// same action the earliest rule wins.

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sorvel::testserver {

struct ActiveFault {
    int status = 0;   // answer with this status instead of the real reply
    std::string body; // body of that answer
    int delayMs = 0;
    int64_t dropAfterBytes = -1; // close the connection after this many body bytes
    int pageSizeCap = -1;        // at most this many elements in "Items"
    bool malformed = false;
    std::string malformedKey = "Id";
    int malformedIndex = 0;
    bool noRanges = false;
    bool noCompression = false;     // send the body uncompressed whatever the client accepts
    int64_t padBytes = 0;           // spaces appended to the body
    bool chunked = false;           // send the body without a length
    bool live = false;              // a file sent as a live transcode: chunked, no ranges
    int64_t declaredLength = -1;    // the Content-Length claimed, whatever the body holds
    int64_t rateBytesPerSecond = 0; // send the body no faster than this
    int64_t stallAfterBytes = -1;   // pause once after this many body bytes...
    int stallMs = 0;                // ...for this long
    std::string stallGate;          // ...or until the gate of this name opens
    std::string hold;               // wait at the gate of this name until a test opens it
    bool any = false;
};

class Faults {
public:
    /// Adds a rule from its control JSON; returns its id. Throws std::invalid_argument for a bad rule.
    int add(const QJsonObject& rule);
    void clear();
    /// The combined actions of every rule that matches, counting the request against each.
    ActiveFault take(const std::string& method, const std::string& path, const std::string& query);
    QJsonArray describe() const;

    /// Holds the calling request at `gate` until the gate opens (or every rule is cleared).
    void hold(const std::string& gate, const std::string& path, const std::string& query);
    /// Blocks until a request waits at `gate`; gives its path and query, or {"held": false} when the gate
    /// opened or was cleared first.
    QJsonObject waitHeld(const std::string& gate);
    /// Lets the requests held at `gate` go on, and every later one pass.
    void open(const std::string& gate);

private:
    struct Gate {
        bool open = false;
        std::vector<QJsonObject> held; // the requests waiting, oldest first
    };
    struct Rule {
        int id = 0;
        QJsonObject source;
        QRegularExpression path;
        std::optional<QRegularExpression> query;
        std::string method;
        int remaining = 1; // -1: until cleared
        int hits = 0;
        ActiveFault action;
    };

    mutable std::mutex m_mutex;
    std::vector<Rule> m_rules;
    int m_nextId = 1;
    std::map<std::string, Gate> m_gates;
    std::condition_variable m_gateChanged;
};

} // namespace sorvel::testserver
