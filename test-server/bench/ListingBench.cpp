// bench_test_server: how fast the test server starts with a 100k-track library, and how long a full
// listing of it takes in pages of 200 over one keep-alive connection, asking for the fields a track sync
// asks for, gzip on as the client has it. Prints "<name> <value> <unit>" lines; page_ms and
// page_cpu_ms are the wall time of one page of 200 and the server's CPU time for it (all its threads):
// the CPU figure holds steadier on a machine that other work shares.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <httplib.h>
#include <unistd.h>

#include <cstdio>

namespace {

// User and system time of a process so far, in seconds.
double processCpuSeconds(qint64 pid)
{
    QFile stat{QStringLiteral("/proc/%1/stat").arg(pid)};
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // Fields after the command name (which may hold blanks) counted from its closing parenthesis.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app{argc, argv};
    const QString server = qEnvironmentVariable("SORVEL_TEST_SERVER", QStringLiteral(SORVEL_TEST_SERVER_PATH));

    // A warm-up start makes sure the audio set exists, so that the timed start measures the server alone.
    {
        QProcess warm;
        warm.start(server, {"--port", "0", "--tracks", "10"});
        warm.waitForReadyRead(120000);
        warm.terminate();
        warm.waitForFinished(5000);
    }

    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer startup;
    startup.start();
    process.start(server, {"--port", "0", "--tracks", "100000"});
    int port = 0;
    static const QRegularExpression listening{"listening on http://127\\.0\\.0\\.1:(\\d+)"};
    while (port == 0 && process.waitForReadyRead(60000)) {
        while (process.canReadLine()) {
            const auto match = listening.match(QString::fromUtf8(process.readLine()));
            if (match.hasMatch())
                port = match.captured(1).toInt();
        }
    }
    const double startupMs = double(startup.nsecsElapsed()) / 1e6;
    if (port == 0) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }

    httplib::Client http{"127.0.0.1", port};
    http.set_keep_alive(true);
    http.set_read_timeout(60, 0);
    const httplib::Headers device{
        {"Authorization", "MediaBrowser Client=\"Bench\", Device=\"Linux\", DeviceId=\"BENCH\", Version=\"1\""}};
    auto signIn = http.Post("/Users/AuthenticateByName", device, R"({"Username":"demo","Pw":"demo"})", "application/json");
    if (!signIn || signIn->status != 200) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    const QJsonObject session = QJsonDocument::fromJson(QByteArray::fromStdString(signIn->body)).object();
    const std::string token = session.value("AccessToken").toString().toStdString();
    const std::string user = session.value("User").toObject().value("Id").toString().toStdString();
    const httplib::Headers headers{
        {"Authorization",
         "MediaBrowser Client=\"Bench\", Device=\"Linux\", DeviceId=\"BENCH\", Version=\"1\", Token=\"" + token + "\""},
        {"Accept-Encoding", "gzip"}};

    // Pass 1 measures the server: every page as sent (gzip), not inflated. Pass 2 inflates each page as a
    // client does and counts the items, which also checks that the listing was complete.
    const auto pagePath = [&](int start) {
        return "/Users/" + user
               + "/Items?IncludeItemTypes=Audio&Fields=DateCreated,SortName,Tags,MediaSources,Genres"
                 "&Recursive=true&Limit=200&StartIndex="
               + std::to_string(start);
    };
    auto pass = [&](bool inflate, long& items, long& bytes, long& pages) {
        http.set_decompress(inflate);
        items = bytes = pages = 0;
        QElapsedTimer timer;
        timer.start();
        for (int start = 0;; start += 200) {
            auto page = http.Get(pagePath(start), headers);
            if (!page || page->status != 200) {
                std::fprintf(stderr, "page at %d failed\n", start);
                std::exit(1);
            }
            bytes += long(page->body.size());
            ++pages;
            if (!inflate) {
                if (start + 200 > 100000)
                    break;
                continue;
            }
            // Items are counted by a member each track has once rather than parsed.
            long count = 0;
            for (size_t at = page->body.find("\"MediaType\":\"Audio\""); at != std::string::npos;
                 at = page->body.find("\"MediaType\":\"Audio\"", at + 1))
                ++count;
            items += count;
            if (count < 200)
                break;
        }
        return double(timer.nsecsElapsed()) / 1e9;
    };
    // Small replies on a kept-alive connection: the per-request cost a sync of many playlists pays.
    QElapsedTimer small;
    small.start();
    for (int i = 0; i < 200; ++i) {
        auto me = http.Get("/Users/Me", headers);
        if (!me || me->status != 200) {
            std::fprintf(stderr, "small request failed\n");
            return 1;
        }
    }
    const double smallMs = double(small.nsecsElapsed()) / 1e6 / 200;

    // The first page of a query sorts the whole list, which is then kept: timed apart from the others.
    QElapsedTimer first;
    first.start();
    if (auto page = http.Get(pagePath(0), headers); !page || page->status != 200) {
        std::fprintf(stderr, "the first page failed\n");
        return 1;
    }
    const double firstPageMs = double(first.nsecsElapsed()) / 1e6;

    long items = 0, wire = 0, json = 0, pages = 0;
    const double cpuBefore = processCpuSeconds(process.processId());
    const double seconds = pass(false, items, wire, pages);
    const double serverCpu = processCpuSeconds(process.processId()) - cpuBefore;
    const long pagesSent = pages;
    const double inflatedSeconds = pass(true, items, json, pages);
    // Memory the server holds after serving the whole listing (its caches included).
    double rssMb = 0;
    {
        QFile status{QStringLiteral("/proc/%1/status").arg(process.processId())};
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmRSS:"))
                    rssMb = line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    process.terminate();
    process.waitForFinished(5000);
    if (items != 100000) {
        std::fprintf(stderr, "listed %ld items instead of 100000\n", items);
        return 1;
    }
    std::printf("startup_100k_ms %.1f ms\n", startupMs);
    std::printf("small_reply_ms %.3f ms\n", smallMs);
    std::printf("list_100k_tracks_s %.3f s\n", seconds);
    std::printf("list_100k_tracks_inflated_s %.3f s\n", inflatedSeconds);
    std::printf("first_page_ms %.1f ms\n", firstPageMs);
    std::printf("page_ms %.3f ms\n", seconds * 1000 / double(pagesSent));
    std::printf("page_cpu_ms %.3f ms\n", serverCpu * 1000 / double(pagesSent));
    std::printf("list_100k_pages %ld pages\n", pages);
    std::printf("list_100k_gzip_mb %.1f MB\n", double(wire) / 1e6);
    std::printf("list_100k_json_mb %.1f MB\n", double(json) / 1e6);
    std::printf("server_rss_after_listing_mb %.1f MB\n", rssMb);
    return 0;
}
