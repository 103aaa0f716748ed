// sorvel-test-server: a Jellyfin-compatible server for tests, benchmarks and the demo library.
// See test-server/README.md for the command line and the control interface.

#include "test-server/Library.h"
#include "test-server/Media.h"
#include "test-server/Server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <sys/prctl.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace sorvel::testserver;

namespace {

// Called for --help, which then exits 0, and for an unknown option, which then exits 2. The text
// is kept by hand beside the option chain in main, so a new option or a changed default has to be
// entered in both places.
void usage()
{
    std::puts("usage: sorvel-test-server [options]\n"
              "  --port N             port to listen on (0 or absent: a free port)\n"
              "  --host ADDRESS       address to bind (default 127.0.0.1)\n"
              "  --demo               the demo library (10 artists, 30 albums, 300 tracks of generated music)\n"
              "  --artists N --albums N --tracks N --playlists N --collections N --libraries N\n"
              "                       library sizes (defaults derive from --tracks)\n"
              "  --seed N             seed of the generated library (default 1)\n"
              "  --user NAME --password PW   the one user (default demo / demo)\n"
              "  --log FILE           append the request log (JSON lines) to FILE; may be repeated\n"
              "  --media-dir DIR      where the generated audio set is kept\n"
              "  --server-version X.Y.Z   the Jellyfin version to imitate (default 10.11.11)\n"
              "  --server-name NAME   the server's name\n"
              "  --no-quick-connect   start with Quick Connect disabled\n"
              "  --page-size-cap N    at most N items in a listing's page, whatever Limit asks (as a server's cap)\n"
              "  --prepare-media      make the audio set (the demo set with --demo) if missing, then exit\n"
              "  --outlive-parent     keep running when the process that started it ends");
}

bool parseVersion(const std::string& text, ServerVersion& out)
{
    // sscanf counts the fields it filled: "10.11.11" gives 3 and passes, "10.11" gives 2 and is
    // refused. The fields are written as they are read, so a refused text may leave out half
    // changed; main exits in that case.
    return std::sscanf(text.c_str(), "%d.%d.%d", &out.major, &out.minor, &out.patch) == 3;
}

} // namespace

int main(int argc, char** argv)
{
    // Block the stop stopSignals in every thread; one thread waits for them and stops the server.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Threads inherit the mask of the thread that creates them, so this has to run before anything
    // below can start one. A blocked signal stays pending until the sigwait further down takes it,
    // also one that arrives while the media is being prepared.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed would otherwise end the process; with the
    // signal ignored the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    // A test that crashes or is killed must not leave its server behind: stop with the parent.
    const pid_t parent = getppid();
    // The death signal covers only a parent that ends after this call. If the parent's id has
    // changed since it was read above, the parent ended in between and no signal would follow.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) == 0 && getppid() != parent)
        return 0; // the parent is already gone

    QCoreApplication app{argc, argv};
    ServerOptions options;
    LibraryConfig config;
    QString mediaDir;
    // Left empty unless given, so that an explicit 0 differs from an absent option: --playlists 0
    // makes none, no --playlists makes 5.
    std::optional<uint32_t> artists, albums, tracks, playlists, collections;
    uint32_t libraries = 1;
    bool demo = false;
    bool prepareOnly = false;

    const QStringList args = app.arguments();
    // Looked up ahead of the loop, so the flag works at any position; signal 0 cancels the request
    // made above.
    if (args.contains("--outlive-parent"))
        prctl(PR_SET_PDEATHSIG, 0);
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        // Takes the argument after the current option and moves i on to it, so the loop does not
        // read the value as an option of its own.
        auto next = [&]() -> std::string {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "sorvel-test-server: %s needs a value\n", qPrintable(a));
                std::exit(2);
            }
            return args[++i].toStdString();
        };
        auto number = [&]() -> uint32_t {
            const std::string v = next();
            char* end = nullptr;
            const unsigned long n = std::strtoul(v.c_str(), &end, 10);
            // strtoul stops at the first character that is no digit, so "12x" leaves end at "x"
            // and is refused.
            if (!end || *end) {
                std::fprintf(stderr, "sorvel-test-server: %s takes a number, not %s\n", qPrintable(a), v.c_str());
                std::exit(2);
            }
            return uint32_t(n);
        };
        if (a == "--port")
            options.port = int(number());
        else if (a == "--host")
            options.host = next();
        else if (a == "--demo")
            demo = true;
        else if (a == "--artists")
            artists = number();
        else if (a == "--albums")
            albums = number();
        else if (a == "--tracks")
            tracks = number();
        else if (a == "--playlists")
            playlists = number();
        else if (a == "--collections")
            collections = number();
        else if (a == "--libraries")
            libraries = std::max<uint32_t>(1, number());
        else if (a == "--seed")
            config.seed = number();
        else if (a == "--user")
            options.userName = next();
        else if (a == "--password")
            options.password = next();
        else if (a == "--log")
            options.logPaths.push_back(next());
        else if (a == "--media-dir")
            mediaDir = QString::fromStdString(next());
        else if (a == "--server-name")
            options.serverName = next();
        else if (a == "--no-quick-connect")
            options.quickConnectEnabled = false;
        else if (a == "--page-size-cap")
            options.pageSizeCap = int(number());
        else if (a == "--prepare-media")
            prepareOnly = true;
        else if (a == "--outlive-parent")
            continue; // handled before parsing
        else if (a == "--server-version") {
            if (!parseVersion(next(), config.version)) {
                std::fprintf(stderr, "sorvel-test-server: --server-version takes X.Y.Z\n");
                return 2;
            }
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "sorvel-test-server: unknown option %s\n", qPrintable(a));
            usage();
            return 2;
        }
    }

    Sizes& s = config.sizes;
    config.demo = demo;
    // The demo sizes are fixed: --artists, --albums, --tracks, --playlists and --collections have
    // no effect beside --demo. --libraries still has, since it is written after both branches.
    if (demo) {
        s = {10, 30, 300, 4, 2, 1};
        // Only the default name gives way to the demo's, so a name set with --server-name is kept.
        options.serverName = options.serverName == "Sorvel Test Server" ? "Sorvel Demo" : options.serverName;
    } else {
        // Each size derives from the one before it. Without options: 600 tracks, 60 albums, 18
        // artists. With --tracks 40: 4 albums and 4 * 3 / 10 = 1 artist. With --tracks 0 both are
        // 0.
        s.tracks = tracks.value_or(600);
        s.albums = albums.value_or(s.tracks == 0 ? 0 : std::max<uint32_t>(1, s.tracks / 10));
        s.artists = artists.value_or(s.albums == 0 ? 0 : std::max<uint32_t>(1, s.albums * 3 / 10));
        s.playlists = playlists.value_or(5);
        s.collections = collections.value_or(3);
    }
    // Tracks need albums and albums need artists.
    if (s.tracks > 0 && s.albums == 0)
        s.albums = 1;
    // Comes after the album rule, which may just have added the first album: --tracks 5 --albums 0
    // derives 0 artists, then gets 1 album here and with it 1 artist.
    if (s.albums > 0 && s.artists == 0)
        s.artists = 1;
    s.libraries = libraries;

    // Adds to the --log files and does not replace them. The process id and the time in the name
    // keep servers that share the folder apart.
    if (const char* dir = std::getenv("SORVEL_TEST_SERVER_LOG_DIR"); dir && *dir) {
        QDir{}.mkpath(QString::fromLocal8Bit(dir));
        options.logPaths.push_back(std::string{dir} + "/sorvel-test-server-" + std::to_string(getpid()) + "-"
                                   + std::to_string(QDateTime::currentMSecsSinceEpoch()) + ".jsonl");
    }

    try {
        const MediaSet media{mediaDir.isEmpty() ? defaultMediaDir() : mediaDir, demo};
        if (prepareOnly)
            return 0;
        Library library{config, media};
        Server server{options, library};
        const int port = server.bind();
        // The set is captured by value, because the detached thread shares nothing with main's
        // stack. _exit skips stdio's own flush, hence the fflush before it.
        std::thread signalThread{[stopSignals] {
            int received = 0;
            sigwait(&stopSignals, &received);
            // Exit at once: a graceful stop would wait for every idle keep-alive connection to time out,
            // and the request log is already flushed after each request.
            std::fflush(nullptr);
            _exit(0);
        }};
        signalThread.detach();
        const std::string shown = options.host == "0.0.0.0" ? std::string{"127.0.0.1"} : options.host;
        std::printf("listening on http://%s:%d\n", shown.c_str(), port);
        std::printf("user: %s password: %s\n", options.userName.c_str(), options.password.c_str());
        // Output to a pipe is buffered in full, and run() blocks: without the flush a parent
        // process waiting for the port would not get these lines.
        std::fflush(stdout);
        server.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sorvel-test-server: %s\n", e.what());
        return 1;
    }
    return 0;
}
