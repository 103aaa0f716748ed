#pragma once
// Catches what the shared loggers write while it lives: the message text of each record, metadata cut off.

#include "SorvelLog/Log.h"

#include <spdlog/sinks/ringbuffer_sink.h>

#include <QStringList>

namespace sorvel::shell::testing {

class LogCapture {
public:
    LogCapture() : m_sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256))
    {
        m_sink->set_pattern("%v");
        log::setSinks({m_sink});
    }
    ~LogCapture() { log::setSinks({}); }

    QStringList lines() const
    {
        QStringList out;
        for (const auto& line : m_sink->last_formatted()) {
            std::string text = line;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            out << QString::fromStdString(std::string{log::splitMetadata(text).first});
        }
        return out;
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_sink;
};

} // namespace sorvel::shell::testing
