/*
 * Swaps the shared log sinks for one in-memory sink and puts the earlier ones back on destruction.
 * The sink splits each record into text and metadata and stores it. Queries filter or join a copy
 * of those lines, so later records don't change a result.
 */
#include "testing/CapturedLog.h"

namespace sorvel::testing {

class CapturedLog::Sink : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<LogLine> lines() const
    {
        std::lock_guard lock{m_linesMutex};
        return m_lines;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& message) override
    {
        // The log_msg only views the caller's memory, so everything kept past this call is copied
        // into strings.
        const std::string_view payload{message.payload.data(), message.payload.size()};
        auto [text, metadata] = log::splitMetadata(payload);
        LogLine line{std::string{message.logger_name.data(), message.logger_name.size()}, message.level, std::string{text},
                     std::move(metadata), std::string{payload}};
        std::lock_guard lock{m_linesMutex};
        m_lines.push_back(std::move(line));
    }
    void flush_() override {}

private:
    // base_sink holds its own mutex around sink_it_; this one also covers lines(), which reads
    // from outside that call.
    mutable std::mutex m_linesMutex;
    std::vector<LogLine> m_lines;
};

CapturedLog::CapturedLog(spdlog::level::level_enum level)
    : m_sink{std::make_shared<Sink>()}
    , m_previousSinks{log::sinks()}
    , m_previousLevel{spdlog::get_level()}
{
    // The initializers have already saved the old sinks and level.
    log::setSinks({m_sink});
    spdlog::set_level(level); // every registered logger, and the level of those made later
}

CapturedLog::~CapturedLog()
{
    spdlog::set_level(m_previousLevel);
    log::setSinks(m_previousSinks);
}

std::vector<LogLine> CapturedLog::lines() const { return m_sink->lines(); }

std::vector<LogLine> CapturedLog::linesStartingWith(const std::string& logger, const std::string& prefix) const
{
    std::vector<LogLine> out;
    // Moving out is fine because lines() returned a copy. Prefix "ab" matches "abc" but not "cab";
    // an empty prefix matches every text.
    for (auto& line : lines())
        if (line.logger == logger && line.text.rfind(prefix, 0) == 0)
            out.push_back(std::move(line));
    return out;
}

std::string CapturedLog::text() const
{
    std::string out;
    for (const auto& line : lines()) {
        const auto level = spdlog::level::to_string_view(line.level);
        out += line.logger + ' ' + std::string{level.data(), level.size()} + ' ' + line.written + '\n';
    }
    return out;
}

} // namespace sorvel::testing
