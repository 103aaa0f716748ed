#pragma once
// The log line of every back end: "[2024-05-01T12:34:56Z] [ERR] text (k=v k2=v2)". The time is UTC in
// whole seconds; metadata pairs travel in the payload (SorvelLog's withMetadata) and are rendered in
// parentheses only when there is at least one.

#include <spdlog/formatter.h>

#include <memory>
#include <string>
#include <string_view>

namespace sorvel::log {

class SorvelLogFormatter final : public spdlog::formatter {
public:
    /// `eol` ends each line: "\n" for files and the terminal, "" for the journal, which keeps lines apart itself.
    explicit SorvelLogFormatter(std::string eol = "\n") : m_eol(std::move(eol)) {}

    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
    std::unique_ptr<spdlog::formatter> clone() const override;

    /// The three-letter tag of a level.
    static std::string_view tag(spdlog::level::level_enum level);
    /// The line without its end.
    static std::string line(const spdlog::details::log_msg& msg);

private:
    std::string m_eol;
};

} // namespace sorvel::log
