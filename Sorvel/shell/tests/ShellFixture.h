/*
 * Gives shell tests a ShellContext over AppStateFixture's state and records what the context sends
 * out: reindex calls land in a counter, tags in a map. SetUp runs the base, makes the app state
 * and then builds the context on it; TearDown lets go of the context before the base. Signing in
 * is a separate step that a test takes itself through signIn. captureLog hangs a ring buffer on a
 * named logger and notes the pair, so that the destructor can unhook it.
 */
#pragma once
// An application state signed in to the test server (real store, settings file and Secret Service), with
// the window's shared context around it.

#include "Sorvel/session/AppState.h"
#include "testing/session/AppStateFixture.h"
#include "Sorvel/shell/ShellContext.h"
#include "SorvelLog/Log.h"
#include "testing/AwaitTask.h"
#include "server-client/CredentialStore.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <QDir>
#include <QFile>

namespace sorvel::shell::testing {

class CountingIndexer : public LibraryIndexer {
public:
    void reindex() override { ++calls; }
    int calls = 0;
};

class ShellFixture : public session::testing::AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        makeAppState(cacheDirectory());
        context =
            std::make_unique<ShellContext>(*app, indexer, [this](const QString& key, const QString& value) { tags[key] = value; });
    }

    void TearDown() override
    {
        context.reset();
        AppStateFixture::TearDown();
    }

    void signIn() { sorvel::testing::awaitTask(app->signIn(*credentials)); }
    QString cacheDirectory() const { return dir.filePath(QStringLiteral("cache/SorvelCache")); }

    /// The lines the logger `name` writes from now on.
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> captureLog(const std::string& name)
    {
        // Holds the last 64 messages; older ones drop out.
        auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
        // The pattern is the bare message with an empty line end, so tests can compare whole
        // strings.
        sink->set_formatter(std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, ""));
        log::logger(name)->sinks().push_back(sink);
        captured.emplace_back(name, sink);
        return sink;
    }

    ~ShellFixture() override
    {
        for (const auto& [name, sink] : captured) {
            auto& sinks = log::logger(name)->sinks();
            sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
        }
    }

    CountingIndexer indexer;
    std::map<QString, QString> tags;
    std::unique_ptr<ShellContext> context;
    std::vector<std::pair<std::string, std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt>>> captured;
};

} // namespace sorvel::shell::testing
