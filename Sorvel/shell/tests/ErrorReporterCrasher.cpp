// Starts an error reporter over the folder given, sets a tag and crashes with the signal named, the way
// the app would; the test then reads what the handler left behind. With a third argument, it logs an info
// line into that file first.
#include "Sorvel/shell/ErrorReporter.h"
#include "SorvelLog/Log.h"

#include <spdlog/sinks/basic_file_sink.h>

#include <QCoreApplication>

#include <csignal>

// Built with the sanitizers, the program would have them take the crash (UndefinedBehaviorSanitizer the
// store through null, AddressSanitizer the signal), report it and exit; the crash is the app's handler's.
// NOLINTBEGIN(bugprone-reserved-identifier): the sanitizer runtime's own hook, which it looks up by this name.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "handle_segv=0:handle_abort=0"; }
// NOLINTEND(bugprone-reserved-identifier)

namespace {
__attribute__((no_sanitize("undefined"))) void writeThroughNull()
{
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    sorvel::shell::ErrorReporterOptions options;
    options.reportsFolder = QString::fromLocal8Bit(argv[1]);
    sorvel::shell::ErrorReporter reporter(options);
    reporter.installCrashHandler();
    reporter.setTag(QStringLiteral("network.reachability"), QStringLiteral("ethernetOrWiFi"));
    reporter.setTag(QStringLiteral("server"), QStringLiteral("https://me:pw@music.example.org/x"));
    if (argc > 3) {
        sorvel::log::setSinks({std::make_shared<spdlog::sinks::basic_file_sink_mt>(argv[3])});
        SLOG(sorvel::log::logger("Crasher"), info, "the last line before the crash", {});
    }
    const int signal = QByteArray(argv[2]).toInt();
    if (signal == SIGSEGV)
        writeThroughNull();
    std::raise(signal);
    return 0;
}
