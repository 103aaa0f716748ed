/*
 * Sends the loggers' output into a string stream while the object lives, and removes the sink in
 * the destructor.
 */
#pragma once
// Collects what the app's loggers write during a test.

#include "SorvelLog/Log.h"

#include <spdlog/sinks/ostream_sink.h>

#include <memory>
#include <sstream>
#include <string>

namespace sorvel::signin::testing {

class LogCapture {
public:
    LogCapture()
    {
        m_sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(m_out);
        // Logger name, level and message, without a time that would differ between runs.
        m_sink->set_pattern("%n %l %v");
        log::setSinks({m_sink});
    }
    ~LogCapture() { log::setSinks({}); }

    std::string text() const { return m_out.str(); }
    bool contains(const std::string& needle) const { return text().find(needle) != std::string::npos; }

private:
    // Declared before the sink, which refers to it.
    std::ostringstream m_out;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> m_sink;
};

} // namespace sorvel::signin::testing
