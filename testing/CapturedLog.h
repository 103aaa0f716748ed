#pragma once
// Keeps every log record written while it lives, for tests that check the lines a piece of code
// writes. It replaces the shared sinks (and lowers every logger to `level`) while it lives, and puts
// the earlier sinks and levels back when it goes. Thread-safe; one at a time per process.

#include "SorvelLog/Log.h"

#include <spdlog/sinks/base_sink.h>

#include <mutex>
#include <string>
#include <vector>

namespace sorvel::testing {

struct LogLine {
    std::string logger;
    spdlog::level::level_enum level = spdlog::level::info;
    std::string text; // the message without its metadata
    log::Metadata metadata;
    std::string written; // the message as it was written, metadata and all
};

class CapturedLog {
public:
    explicit CapturedLog(spdlog::level::level_enum level = spdlog::level::debug);
    ~CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::vector<LogLine> lines() const;
    /// The lines of `logger` whose text starts with `prefix`.
    std::vector<LogLine> linesStartingWith(const std::string& logger, const std::string& prefix) const;
    /// Every line as "<logger> <level> <message as written>\n", for checks on all that was logged.
    std::string text() const;
    bool contains(const std::string& needle) const { return text().find(needle) != std::string::npos; }

private:
    class Sink;
    std::shared_ptr<Sink> m_sink;
    std::vector<spdlog::sink_ptr> m_previousSinks;
    spdlog::level::level_enum m_previousLevel;
};

} // namespace sorvel::testing
