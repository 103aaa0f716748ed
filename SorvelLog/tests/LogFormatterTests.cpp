// The log line format, through a real spdlog logger.

#include "SorvelLog/LogFormatter.h"
#include "SorvelLog/Log.h"

#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>

#include <sstream>

using namespace sorvel::log;

namespace {

// Sends one payload through a logger with a single string-stream sink and returns what was
// written, line end included. This covers format() and spdlog's hand-over, which calling line()
// directly would miss.
std::string lineFor(spdlog::level::level_enum level, const std::string& payload)
{
    std::ostringstream out;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(out);
    sink->set_formatter(std::make_unique<SorvelLogFormatter>());
    spdlog::logger logger{"FormatterTest", sink};
    // The lowest threshold, so that no level a test passes is filtered out and returned as an
    // empty string.
    logger.set_level(spdlog::level::trace);
    logger.log(level, "{}", payload);
    return out.str();
}

TEST(LogLine, BracketedUtcTimeTagAndText)
{
    spdlog::details::log_msg msg{"L", spdlog::level::err, "sync done"};
    // The seconds are 12:34:56 UTC on 1 May 2024. The extra 789 ms show that fractions are cut
    // off: rounding would give 57.
    msg.time = std::chrono::system_clock::time_point{std::chrono::seconds{1714566896}} + std::chrono::milliseconds{789};
    EXPECT_EQ(SorvelLogFormatter::line(msg), "[2024-05-01T12:34:56Z] [ERR] sync done");

    // Kept in a named variable because log_msg holds only a view of its payload.
    const std::string payload = sorvel::log::withMetadata("sync done", {{"a", "1"}, {"b", "x"}});
    spdlog::details::log_msg withPairs{"L", spdlog::level::err, payload};
    withPairs.time = msg.time;
    EXPECT_EQ(SorvelLogFormatter::line(withPairs), "[2024-05-01T12:34:56Z] [ERR] sync done (a=1 b=x)");
}

TEST(LogLine, LevelsMapToTheirTags)
{
    struct Case {
        spdlog::level::level_enum level;
        const char* tag;
    };
    // Error and critical share a tag, and 42 lies outside the enum to reach the default branch.
    const Case cases[] = {{spdlog::level::trace, "VER"}, {spdlog::level::debug, "DEB"},         {spdlog::level::info, "INF"},
                          {spdlog::level::warn, "WAR"},  {spdlog::level::err, "ERR"},           {spdlog::level::critical, "ERR"},
                          {spdlog::level::off, "OFF"},   {spdlog::level::level_enum(42), "UNK"}};
    for (const auto& c : cases)
        EXPECT_EQ(SorvelLogFormatter::tag(c.level), c.tag);
}

// These lines carry the current time, so the checks search for the part after the stamp instead of
// comparing whole lines.
TEST(LogLine, EndsAfterTheTextWithoutMetadataAndKeepsAnEmptyText)
{
    const std::string warn = lineFor(spdlog::level::warn, "careful");
    EXPECT_NE(warn.find("] [WAR] careful\n"), std::string::npos) << warn;
    // Without pairs there must be no parentheses at all, not even empty ones.
    EXPECT_EQ(warn.find('('), std::string::npos);
    const std::string one = lineFor(spdlog::level::info, sorvel::log::withMetadata("text", {{"k", "v"}}));
    EXPECT_NE(one.find("[INF] text (k=v)\n"), std::string::npos) << one;
    const std::string empty = lineFor(spdlog::level::info, "");
    // With an empty text the space after the tag stays, followed directly by the line end.
    EXPECT_NE(empty.find("] [INF] \n"), std::string::npos) << empty;
    EXPECT_EQ(empty.front(), '[');
}

} // namespace
