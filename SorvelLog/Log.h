#pragma once
// The logging facade every folder uses: one spdlog logger per type, all writing to one shared set of
// sinks that the application installs at start (file, journal, stderr). Structured key=value metadata
// travels inside the message after kMetadataSeparator, so the line formatter can render it apart from
// the text; callers never build that encoding themselves.

#include <spdlog/spdlog.h>

#include <QString>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvel::log {

/// Separates the message text from its metadata pairs; each pair is key, kPairSeparator, value.
inline constexpr char kMetadataSeparator = '\x1e';
inline constexpr char kPairSeparator = '\x1f';

using Metadata = std::vector<std::pair<std::string, std::string>>;

/// The logger labelled `name`, created on first use over the shared sinks. Thread-safe.
std::shared_ptr<spdlog::logger> logger(const std::string& name);

/// Replaces the sinks that every logger (existing and future) writes to. Thread-safe; meant for start-up.
void setSinks(std::vector<spdlog::sink_ptr> sinks);
/// The sinks every logger writes to now.
std::vector<spdlog::sink_ptr> sinks();

/// Writes out what the sinks hold. Loggers flush by themselves on warnings only; the app also flushes
/// on a timer and at exit, so the lines before an end are in the file. Thread-safe.
void flush();
/// Flushes the sinks every `seconds` from a thread of the logging library, and once more at exit.
void flushPeriodically(int seconds);

/// Installs `formatter` on every shared sink (each sink gets its own clone).
void setFormatter(std::unique_ptr<spdlog::formatter> formatter);

/// Joins text and metadata into one spdlog payload.
std::string withMetadata(std::string_view text, const Metadata& metadata);

/// Splits a payload made by withMetadata() back into text and pairs.
std::pair<std::string_view, Metadata> splitMetadata(std::string_view payload);

/// Routes Qt's own messages (qDebug, qWarning, QML errors) through the logger "Qt".
void installQtMessageHandler();

inline std::string str(const QString& s) { return s.toStdString(); }

} // namespace sorvel::log

// Log with metadata: SLOG(m_log, info, "fetchItems", {{"page", "3"}}).
#define SLOG(loggerPtr, level, text, ...)                                                                                             \
    (loggerPtr)->level("{}", ::sorvel::log::withMetadata((text), ::sorvel::log::Metadata __VA_ARGS__))
