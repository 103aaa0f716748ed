/*
 * Builds named spdlog loggers on one process-wide distributing sink and encodes key=value metadata
 * inside the message string. A log call goes from its logger to that sink, which passes it on to
 * the sinks installed at the time, so changes to sinks or formatter apply without touching the
 * loggers. withMetadata() and splitMetadata() are the two halves of one encoding and have to
 * change together. Qt's messages enter through the installed handler and take the same route.
 */
#include "SorvelLog/Log.h"

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <QtGlobal>

#include <chrono>
#include <cstdlib>
#include <mutex>

namespace sorvel::log {
namespace {

// One distributing sink shared by all loggers, so replacing the real sinks reaches loggers made earlier.
std::shared_ptr<spdlog::sinks::dist_sink_mt> sharedSink()
{
    // Initialised once even with concurrent first callers; stderr receives the lines until
    // setSinks() replaces it.
    static auto sink = [] {
        auto dist = std::make_shared<spdlog::sinks::dist_sink_mt>();
        dist->add_sink(std::make_shared<spdlog::sinks::stderr_sink_mt>());
        return dist;
    }();
    return sink;
}

// Makes the lookup and the registration in logger() one step: spdlog throws when a name is
// registered twice, which two threads asking for a new name at once could otherwise cause.
std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

std::shared_ptr<spdlog::logger> logger(const std::string& name)
{
    std::lock_guard lock{registryMutex()};
    if (auto existing = spdlog::get(name))
        return existing;
    auto made = std::make_shared<spdlog::logger>(name, sharedSink());
    // A logger built by hand starts at spdlog's own default level, so the global one is copied in.
    made->set_level(spdlog::get_level());
    made->flush_on(spdlog::level::warn);
    spdlog::register_logger(made);
    return made;
}

void setSinks(std::vector<spdlog::sink_ptr> sinks) { sharedSink()->set_sinks(std::move(sinks)); }

// Reaches the sinks installed at the time of the call; sinks passed to setSinks() afterwards keep
// the formatter they came with, so install sinks first.
void setFormatter(std::unique_ptr<spdlog::formatter> formatter) { sharedSink()->set_formatter(std::move(formatter)); }

std::vector<spdlog::sink_ptr> sinks() { return sharedSink()->sinks(); }

void flush() { sharedSink()->flush(); }

void flushPeriodically(int seconds)
{
    spdlog::flush_every(std::chrono::seconds(seconds));
    // Repeated calls may change the interval, but the exit handler is registered once.
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit([] { flush(); }); });
}

// Text "t" with a=1 and b=x becomes t, separator, a, pair separator, 1, separator, b, pair
// separator, x. Nothing is escaped: to come back unchanged, no part may contain kMetadataSeparator
// and no key kPairSeparator.
std::string withMetadata(std::string_view text, const Metadata& metadata)
{
    std::string out{text};
    if (metadata.empty())
        return out;
    out += kMetadataSeparator;
    bool first = true;
    for (const auto& [key, value] : metadata) {
        if (!first)
            out += kMetadataSeparator;
        first = false;
        out += key;
        out += kPairSeparator;
        out += value;
    }
    return out;
}

// The returned text is a view into `payload`, so the caller's buffer must outlive it; the pairs
// are copies.
std::pair<std::string_view, Metadata> splitMetadata(std::string_view payload)
{
    const auto cut = payload.find(kMetadataSeparator);
    if (cut == std::string_view::npos)
        return {payload, {}};
    Metadata pairs;
    std::string_view rest = payload.substr(cut + 1);
    while (!rest.empty()) {
        const auto end = rest.find(kMetadataSeparator);
        const std::string_view pair = rest.substr(0, end);
        const auto eq = pair.find(kPairSeparator);
        // A piece without a pair separator is kept as a key with an empty value. Otherwise the
        // first separator divides it, and later ones stay in the value.
        if (eq == std::string_view::npos)
            pairs.emplace_back(std::string{pair}, std::string{});
        else
            pairs.emplace_back(std::string{pair.substr(0, eq)}, std::string{pair.substr(eq + 1)});
        if (end == std::string_view::npos)
            break;
        rest = rest.substr(end + 1);
    }
    return {payload.substr(0, cut), std::move(pairs)};
}

void installQtMessageHandler()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        static const auto qt = logger("Qt");
        const std::string text = message.toStdString();
        Metadata meta;
        // Qt names the category "default" for plain qDebug() and the like, where it would tell the
        // reader nothing.
        if (context.category && std::string_view{context.category} != "default")
            meta.emplace_back("category", context.category);
        const std::string payload = withMetadata(text, meta);
        switch (type) {
        // The payload goes in as an argument, since braces in Qt's text would be parsed if it were
        // the format string.
        case QtDebugMsg: qt->debug("{}", payload); break;
        case QtInfoMsg: qt->info("{}", payload); break;
        case QtWarningMsg: qt->warn("{}", payload); break;
        case QtCriticalMsg: qt->error("{}", payload); break;
        case QtFatalMsg:
            qt->critical("{}", payload);
            // Qt aborts the process after a fatal message, so the line has to be out before the
            // handler returns.
            qt->flush();
            break;
        }
    });
}

} // namespace sorvel::log
