// Starts an error reporter over the folder given, sets a tag and crashes with the signal named, the way
// the app would; the test then reads what the handler left behind.
#include "Sorvel/shell/ErrorReporter.h"

#include <QCoreApplication>

#include <csignal>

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
    const int signal = QByteArray(argv[2]).toInt();
    if (signal == SIGSEGV) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    std::raise(signal);
    return 0;
}
