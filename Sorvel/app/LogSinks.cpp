#include "LogSinks.h"

#include "Sorvel/model/Locations.h"
#include "SorvelLog/LogFormatter.h"
#include "SorvelLog/Log.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/sinks/systemd_sink.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

#include <sys/stat.h>

namespace sorvel::app {
namespace {

// The log names the server, the user and what was played: only its owner may read it.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// Makes `folder` (and its parents) and leaves it readable by its owner alone.
bool makePrivateFolder(const QString& folder)
{
    if (!QDir{}.mkpath(folder))
        return false;
    return ::chmod(QFile::encodeName(folder).constData(), kFolderMode) == 0;
}

QString logFolder()
{
    // The state folder, with the cache folder as fallback.
    if (const auto state = model::FileManager::stateDirectory(); state && makePrivateFolder(*state))
        return *state;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Sorvel");
    return makePrivateFolder(cache) ? cache : QString{};
}

// Log files of earlier versions were made readable by everyone.
void tightenOldLogFiles(const QString& folder)
{
    const QStringList files = QDir{folder}.entryList({QStringLiteral("sorvel*.log")}, QDir::Files);
    for (const QString& name : files)
        ::chmod(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), kFileMode);
}

constexpr std::size_t kFileBytes = 5 * 1024 * 1024;
constexpr std::size_t kKeptFiles = 3;

} // namespace

QString installLogSinks()
{
    std::vector<spdlog::sink_ptr> sinks;
    QString path;
    if (const QString folder = logFolder(); !folder.isEmpty()) {
        path = folder + QStringLiteral("/sorvel.log");
        tightenOldLogFiles(folder);
        // Every file the sink opens, also after a rotation, is made private before its first line.
        spdlog::file_event_handlers handlers;
        handlers.after_open = [](const spdlog::filename_t&, std::FILE* file) { ::fchmod(::fileno(file), kFileMode); };
        try {
            sinks.push_back(
                std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path.toStdString(), kFileBytes, kKeptFiles, false, handlers));
        } catch (const spdlog::spdlog_ex& e) {
            std::fprintf(stderr, "Cannot open the log file %s: %s\n", qPrintable(path), e.what());
            path.clear();
        }
    }
    for (auto& sink : sinks)
        sink->set_formatter(std::make_unique<log::SorvelLogFormatter>());

    // Writing to a journal that is not there would fail on every line.
    if (QFileInfo::exists(QStringLiteral("/run/systemd/journal/socket"))) {
        auto journal = std::make_shared<spdlog::sinks::systemd_sink_mt>("sorvel", true);
        journal->set_formatter(std::make_unique<log::SorvelLogFormatter>(""));
        sinks.push_back(journal);
    }

    auto terminal = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    terminal->set_formatter(std::make_unique<log::SorvelLogFormatter>());
    sinks.push_back(terminal);

    sorvel::log::setSinks(std::move(sinks));
    // Info lines wait in the file's buffer until a warning; a second later they are in the file anyway.
    sorvel::log::flushPeriodically(1);
    return path;
}

} // namespace sorvel::app
