/*
 * Keeps fault rules and gates, and applies them to requests that may run on several threads. add()
 * turns control JSON into a rule; take() walks the rules in the order added, counts the request
 * against those that match and merges their actions into one result returned by value. At a gate,
 * hold() parks a request and announces it, waitHeld() waits for that announcement, and open() or
 * clear() lets the request go. One mutex guards rules and gates alike, and one condition variable
 * serves all gates, so a woken waiter checks its own gate again.
 */
#include "test-server/Faults.h"

#include <QJsonArray>

#include <stdexcept>

namespace sorvel::testserver {

int Faults::add(const QJsonObject& rule)
{
    Rule r;
    // The rule is kept as sent, since describe() hands it back with its counters added.
    r.source = rule;
    // Without a path the rule matches every request. Patterns are searched for, not anchored:
    // "Items" also matches "/Users/1/Items".
    r.path = QRegularExpression{rule.value("path").toString(".*")};
    if (!r.path.isValid())
        throw std::invalid_argument("bad path pattern: " + r.path.errorString().toStdString());
    if (rule.contains("query")) {
        r.query = QRegularExpression{rule.value("query").toString()};
        if (!r.query->isValid())
            throw std::invalid_argument("bad query pattern");
    }
    // Upper-cased because take() compares it with the request's method exactly; an empty one
    // matches any method.
    r.method = rule.value("method").toString().toUpper().toStdString();
    // One match unless told otherwise; take() does not count a negative number down.
    r.remaining = rule.value("count").toInt(1);
    if (r.remaining == 0)
        throw std::invalid_argument("count must not be 0");
    auto& a = r.action;
    a.status = rule.value("status").toInt(0);
    a.body = rule.value("body").toString().toStdString();
    a.delayMs = rule.value("delayMs").toInt(0);
    // -1 stands for absent because 0 is a real setting, a drop before the first body byte.
    a.dropAfterBytes = rule.contains("dropAfterBytes") ? int64_t(rule.value("dropAfterBytes").toDouble()) : -1;
    a.pageSizeCap = rule.value("pageSizeCap").toInt(-1);
    a.malformed = rule.value("malformed").toBool(false);
    a.malformedKey = rule.value("malformedKey").toString("Id").toStdString();
    a.malformedIndex = rule.value("malformedIndex").toInt(0);
    a.noRanges = rule.value("noRanges").toBool(false);
    a.noCompression = rule.value("noCompression").toBool(false);
    a.padBytes = int64_t(rule.value("padBytes").toDouble(0));
    a.chunked = rule.value("chunked").toBool(false);
    a.live = rule.value("live").toBool(false);
    a.declaredLength = rule.contains("declaredLength") ? int64_t(rule.value("declaredLength").toDouble()) : -1;
    a.rateBytesPerSecond = int64_t(rule.value("rateBytesPerSecond").toDouble(0));
    a.stallAfterBytes = rule.contains("stallAfterBytes") ? int64_t(rule.value("stallAfterBytes").toDouble()) : -1;
    a.stallMs = rule.value("stallMs").toInt(0);
    a.stallGate = rule.value("stallGate").toString().toStdString();
    a.hold = rule.value("hold").toString().toStdString();
    a.any = true;
    // Locked after the parsing, so a bad rule throws with the list untouched.
    std::lock_guard lock{m_mutex};
    // clear() leaves this counter alone, so ids do not start over.
    r.id = m_nextId++;
    m_rules.push_back(std::move(r));
    return m_rules.back().id;
}

void Faults::clear()
{
    std::lock_guard lock{m_mutex};
    m_rules.clear();
    // Cleared gates let their requests go, so that no worker waits for a test that has moved on.
    m_gates.clear();
    m_gateChanged.notify_all();
}

void Faults::hold(const std::string& gate, const std::string& path, const std::string& query)
{
    std::unique_lock lock{m_mutex};
    auto found = m_gates.try_emplace(gate).first;
    // An opened gate stays open until clear() erases it, and later requests pass straight through.
    if (found->second.open)
        return;
    const QJsonObject request{{"path", QString::fromStdString(path)}, {"query", QString::fromStdString(query)}};
    found->second.held.push_back(request);
    // Wakes a waitHeld() that is already waiting for this request.
    m_gateChanged.notify_all();
    m_gateChanged.wait(lock, [&] {
        // Looked up again by name, as clear() may erase the gate while the wait has the mutex
        // released. A missing gate counts as open.
        const auto now = m_gates.find(gate);
        return now == m_gates.end() || now->second.open;
    });
}

QJsonObject Faults::waitHeld(const std::string& gate)
{
    std::unique_lock lock{m_mutex};
    // Created beforehand if need be: the wait below takes a missing gate for a cleared one and
    // would end at once.
    m_gates.try_emplace(gate);
    QJsonObject out{{"held", false}};
    m_gateChanged.wait(lock, [&] {
        const auto now = m_gates.find(gate);
        if (now == m_gates.end() || now->second.open)
            return true;
        if (now->second.held.empty())
            return false;
        // Copied, not removed, so a second call reports the same request while the gate stays
        // shut.
        out = now->second.held.front();
        out["held"] = true;
        return true;
    });
    return out;
}

void Faults::open(const std::string& gate)
{
    std::lock_guard lock{m_mutex};
    // Creates the gate when no request has reached it yet, so it can be opened ahead of time.
    auto& g = m_gates[gate];
    g.open = true;
    g.held.clear();
    m_gateChanged.notify_all();
}

ActiveFault Faults::take(const std::string& method, const std::string& path, const std::string& query)
{
    ActiveFault out;
    std::lock_guard lock{m_mutex};
    if (m_rules.empty())
        return out;
    const QString qPath = QString::fromStdString(path);
    const QString qQuery = QString::fromStdString(query);
    // These flags mark actions an earlier rule has set. A later match cannot replace them but
    // still uses up its count.
    bool setDrop = false, setCap = false, setMalformed = false;
    for (auto& r : m_rules) {
        // Spent rules stay in the list, where describe() still shows their hits.
        if (r.remaining == 0)
            continue;
        if (!r.method.empty() && r.method != method)
            continue;
        if (!r.path.match(qPath).hasMatch())
            continue;
        if (r.query && !r.query->match(qQuery).hasMatch())
            continue;
        if (r.remaining > 0)
            --r.remaining;
        ++r.hits;
        const auto& a = r.action;
        out.any = true;
        // Status and body come from the same rule; a body without a status has no effect.
        if (!out.status && a.status) {
            out.status = a.status;
            out.body = a.body;
        }
        // Delays add up across matching rules: 100 and 50 make 150 ms.
        out.delayMs += a.delayMs;
        if (!setDrop && a.dropAfterBytes >= 0) {
            out.dropAfterBytes = a.dropAfterBytes;
            setDrop = true;
        }
        if (!setCap && a.pageSizeCap >= 0) {
            out.pageSizeCap = a.pageSizeCap;
            setCap = true;
        }
        if (!setMalformed && a.malformed) {
            out.malformed = true;
            out.malformedKey = a.malformedKey;
            out.malformedIndex = a.malformedIndex;
            setMalformed = true;
        }
        out.noRanges = out.noRanges || a.noRanges;
        out.noCompression = out.noCompression || a.noCompression;
        // Zero means unset here, so the first nonzero value stays.
        if (!out.padBytes)
            out.padBytes = a.padBytes;
        out.chunked = out.chunked || a.chunked;
        out.live = out.live || a.live;
        if (out.declaredLength < 0)
            out.declaredLength = a.declaredLength;
        if (!out.rateBytesPerSecond)
            out.rateBytesPerSecond = a.rateBytesPerSecond;
        // The three stall fields are taken as a set, so one rule's position is not paired with
        // another's duration or gate.
        if (out.stallAfterBytes < 0 && a.stallAfterBytes >= 0) {
            out.stallAfterBytes = a.stallAfterBytes;
            out.stallMs = a.stallMs;
            out.stallGate = a.stallGate;
        }
        if (out.hold.empty())
            out.hold = a.hold;
    }
    return out;
}

QJsonArray Faults::describe() const
{
    std::lock_guard lock{m_mutex};
    QJsonArray out;
    for (const auto& r : m_rules) {
        QJsonObject o = r.source;
        // Written after the copy, so the live values replace fields of the same name in the rule
        // as sent.
        o["id"] = r.id;
        o["remaining"] = r.remaining;
        o["hits"] = r.hits;
        out.append(o);
    }
    return out;
}

} // namespace sorvel::testserver
