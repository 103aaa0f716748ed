/*
 * Turns one spdlog message into the finished log line. format() is spdlog's entry point: it takes
 * the text from line(), which splits the metadata off the payload and asks tag() for the level,
 * and then adds the configured line end. The only state is that line end, so line() and tag() are
 * static and work without a formatter.
 */
#include "SorvelLog/LogFormatter.h"

#include "SorvelLog/Log.h"

#include <ctime>

namespace sorvel::log {

std::string_view SorvelLogFormatter::tag(spdlog::level::level_enum level)
{
    switch (level) {
    case spdlog::level::trace: return "VER";
    case spdlog::level::debug: return "DEB";
    case spdlog::level::info: return "INF";
    case spdlog::level::warn: return "WAR";
    case spdlog::level::err:
    case spdlog::level::critical: return "ERR";
    case spdlog::level::off: return "OFF";
    // Catches values outside the named levels, such as a number cast to the enum.
    default: return "UNK";
    }
}

std::string SorvelLogFormatter::line(const spdlog::details::log_msg& msg)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(msg.time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);

    // `text` points into the message's payload and is valid only as long as `msg` is.
    const auto [text, metadata] = splitMetadata(std::string_view{msg.payload.data(), msg.payload.size()});
    std::string out;
    // The stamp, the tag and their brackets take 29 characters, which leaves 11 for short metadata
    // before the string has to grow.
    out.reserve(text.size() + 40);
    out += '[';
    out += stamp;
    out += "] [";
    out += tag(msg.level);
    out += "] ";
    out += text;
    if (!metadata.empty()) {
        out += " (";
        bool first = true;
        for (const auto& [key, value] : metadata) {
            if (!first)
                out += ' ';
            first = false;
            out += key;
            out += '=';
            out += value;
        }
        out += ')';
    }
    return out;
}

void SorvelLogFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest)
{
    const std::string text = line(msg) + m_eol;
    dest.append(text.data(), text.data() + text.size());
}

// spdlog clones a formatter for each sink; passing m_eol on keeps the chosen line end in every
// clone.
std::unique_ptr<spdlog::formatter> SorvelLogFormatter::clone() const { return std::make_unique<SorvelLogFormatter>(m_eol); }

} // namespace sorvel::log
