// bench_app_memory: starts the test server with 100,000 tracks (10,000 albums, 3,000 artists, 200
// playlists), starts the app offscreen signed in to it, waits for the window's first full sync to end,
// lets the app sit idle for ten seconds (the figure is what a person's idle app holds), and prints
// app_first_sync_s, app_rss_after_sync_mb, app_rss_anon_mb and app_rss_file_mb.

#include "TestServerProcess.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

QUrl startServer(QProcess& process)
{
    return sorvel::bench::startTestServer(process, QStringLiteral(SORVEL_TEST_SERVER_PATH),
                                          {QStringLiteral("--tracks"), QStringLiteral("100000"), QStringLiteral("--albums"),
                                           QStringLiteral("10000"), QStringLiteral("--artists"), QStringLiteral("3000"),
                                           QStringLiteral("--playlists"), QStringLiteral("200"), QStringLiteral("--port"),
                                           QStringLiteral("0")});
}

// One "Name:   N kB" line of /proc/PID/status, in MB; negative when it is missing.
double statusMb(const QByteArray& status, const QByteArray& name)
{
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app{argc, argv};
    QProcess server;
    const QUrl url = startServer(server);
    if (url.isEmpty()) {
        std::fprintf(stderr, "the test server did not start\n");
        return 1;
    }

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        environment.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name).toLower()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("SORVEL_AUDIO_OUTPUT"), QStringLiteral("null"));
    environment.insert(QStringLiteral("SORVEL_PASSWORD"), QStringLiteral("demo"));
    environment.insert(QStringLiteral("SORVEL_QUIT_AFTER_MS"), QStringLiteral("600000"));

    QProcess sorvel;
    sorvel.setProcessEnvironment(environment);
    sorvel.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    sorvel.start(QStringLiteral(SORVEL_APP_PATH),
                 {QStringLiteral("--sign-in"), url.toString(), QStringLiteral("--user"), QStringLiteral("demo")});

    // The window logs the end of its first full sync; the lines are read as they come.
    static const QRegularExpression ended{QStringLiteral("sync\\(\\) pageSize=200 (completed|failed)")};
    QString outcome;
    double firstSync = 0;
    QEventLoop untilSynced;
    QObject::connect(&sorvel, &QProcess::readyRead, [&] {
        while (sorvel.canReadLine()) {
            const auto match = ended.match(QString::fromUtf8(sorvel.readLine()));
            if (match.hasMatch() && outcome.isEmpty()) {
                outcome = match.captured(1);
                firstSync = double(timer.nsecsElapsed()) / 1e9;
                untilSynced.quit();
            }
        }
    });
    QObject::connect(&sorvel, &QProcess::finished, &untilSynced, &QEventLoop::quit);
    QTimer::singleShot(110000, &untilSynced, &QEventLoop::quit); // the bench ends within two minutes
    untilSynced.exec();
    if (outcome != QLatin1String("completed") || sorvel.state() != QProcess::Running) {
        std::fprintf(stderr, "the app's first sync did not complete (%s)\n", qPrintable(outcome));
        return 1;
    }

    // Ten seconds idle is part of the figure's definition, not a wait for a state.
    QEventLoop idle;
    QTimer::singleShot(10000, &idle, &QEventLoop::quit);
    idle.exec();

    QFile statusFile{QStringLiteral("/proc/%1/status").arg(sorvel.processId())};
    if (!statusFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read the app's memory\n");
        return 1;
    }
    const QByteArray status = statusFile.readAll();
    if (const QByteArray dump = qgetenv("SORVEL_BENCH_SMAPS"); !dump.isEmpty()) {
        QFile in{QStringLiteral("/proc/%1/smaps").arg(sorvel.processId())};
        QFile out{QString::fromLocal8Bit(dump)};
        if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
            out.write(in.readAll());
    }
    std::printf("app_first_sync_s %.3f s\n", firstSync);
    std::printf("app_rss_after_sync_mb %.1f MB\n", statusMb(status, "VmRSS"));
    std::printf("app_rss_anon_mb %.1f MB\n", statusMb(status, "RssAnon"));
    std::printf("app_rss_file_mb %.1f MB\n", statusMb(status, "RssFile"));

    sorvel.terminate();
    if (!sorvel.waitForFinished(10000))
        sorvel.kill();
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
