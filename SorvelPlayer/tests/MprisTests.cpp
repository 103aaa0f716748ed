// A running test player on the session bus, read and driven by playerctl (a real MPRIS client).

#include "SorvelPlayer/Mpris.h"
#include "SorvelPlayer/RemoteCommands.h"
#include "SorvelPlayer/SorvelPlayer.h"
#include "SorvelPlayer/tests/PlayerFixture.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QTemporaryDir>

using namespace sorvel::player;
using namespace sorvel::player::testing;

namespace {

// Turns each remote command into one line of text, such as "seek 10", and appends it to a list.
// Nothing is carried out, so the commands the test sends leave the player as it was. The mutex
// guards the list because commands may be added while the test thread reads or waits.
struct RecordingCommands : RemoteCommandHandler {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<QString> calls;
    // Returns a copy, so the caller can compare it while later calls are still being added. A
    // start past the end is cut to the size and gives an empty list: with 3 calls, from = 5
    // becomes 3.
    std::vector<QString> callsSince(std::size_t from)
    {
        std::lock_guard l{mutex};
        return {calls.begin() + std::ptrdiff_t(std::min(from, calls.size())), calls.end()};
    }
    std::size_t callCount()
    {
        std::lock_guard l{mutex};
        return calls.size();
    }
    // The lock is released before the wake-up, so the woken waiter does not run straight into a
    // mutex that is still held.
    void add(const QString& c)
    {
        {
            std::lock_guard l{mutex};
            calls.push_back(c);
        }
        wake.notify_all();
    }
    // Searches what is already recorded before it sleeps, so a call that arrived early still
    // counts. With from = 0 an older equal call is enough; to demand a new one, pass a callCount()
    // taken before the step. Gives false after 20 seconds.
    bool waitFor(const QString& c, std::size_t from = 0)
    {
        std::unique_lock l{mutex};
        return wake.wait_for(l, std::chrono::seconds(20), [&] {
            // The size check has to come first, as it keeps the start iterator within the list.
            return from <= calls.size() && std::find(calls.begin() + std::ptrdiff_t(from), calls.end(), c) != calls.end();
        });
    }
    void play() override { add("play"); }
    void pause() override { add("pause"); }
    void togglePlayPause() override { add("playPause"); }
    void stop() override { add("stop"); }
    void next() override { add("next"); }
    void previous() override { add("previous"); }
    // QString::arg writes the number in its shortest general form, so 10.0 is recorded as "10" and
    // 0.25 as "0.25". The expected texts in the test depend on this.
    void seek(double offset) override { add(QString("seek %1").arg(offset)); }
    void setPosition(const QString& id, double s) override { add(QString("position %1 %2").arg(id).arg(s)); }
    void setRepeatMode(RepeatMode m) override { add(QString("repeat ") + toString(m)); }
    void setShuffleMode(ShuffleMode m) override { add(QString("shuffle ") + toString(m)); }
    void setVolume(double v) override { add(QString("volume %1").arg(v)); }
    bool canQuit() const override { return true; }
    void quit() override { add("quit"); }
};

// Blocks until playerctl ends, for at most 20 seconds, and returns its standard output only.
// Errors go to the other stream, so a player that cannot be found reads as an empty string, which
// the last check of the test uses.
QString playerctl(const QStringList& args)
{
    QProcess p;
    p.start("playerctl", QStringList{"--player=Sorvel"} + args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Sets a property through the bus as any client would, with the value in GVariant text ("<0.5>").
bool setPlayerProperty(const QString& name, const QString& value)
{
    // gdbus ends with a non-zero code when the bus answers with an error, so false covers a
    // refused value as well as a tool that did not start or finish.
    QProcess p;
    p.start("gdbus", {"call", "--session", "--dest", "org.mpris.MediaPlayer2.Sorvel", "--object-path", "/org/mpris/MediaPlayer2",
                      "--method", "org.freedesktop.DBus.Properties.Set", "org.mpris.MediaPlayer2.Player", name, value});
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

// Reads a property of the root or player interface through the bus, in GVariant text ("(<true>,)").
QString busProperty(const QString& interface, const QString& name)
{
    QProcess p;
    p.start("gdbus", {"call", "--session", "--dest", "org.mpris.MediaPlayer2.Sorvel", "--object-path", "/org/mpris/MediaPlayer2",
                      "--method", "org.freedesktop.DBus.Properties.Get", interface, name});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Follows the playback status as a client sees it on the bus, until it reads `status`.
bool followStatusUntil(QProcess& follower, const QString& status)
{
    // Lines already buffered are read before waiting, because the wait reports only new data and
    // would miss a status that came earlier. Lines after the match stay buffered for the next call
    // on the same follower. The 20 seconds apply to each wait, not to the whole search.
    for (;;) {
        while (follower.canReadLine()) {
            if (QString::fromUtf8(follower.readLine()).trimmed() == status)
                return true;
        }
        if (!follower.waitForReadyRead(20000))
            return false;
    }
}

} // namespace

// One player serves all the steps, and its commands go to the recorder, so the status stays
// "Playing" until the test itself pauses the player near the end. The steps share one list of
// calls; later ones note its length first and look only at what follows.
TEST(Mpris, PlayerctlSeesTheTrackAndDrivesTheCommands)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus";
    QTemporaryDir dir;
    RecordingDelegate delegate;
    // The length is in seconds here and in microseconds in MPRIS. The fraction is cut, not
    // rounded: 215.9 is expected back as 215000000.
    delegate.metadata["0.1:4410000"] = {"Song Title", "Some Artist", "An Album", 215.9, std::nullopt};
    // Declared before the player, which is given a pointer to it through the options, so that it
    // is destroyed after the player.
    RecordingCommands commands;
    SorvelPlayer::Options options;
    options.output = "null";
    options.publisher = mprisPublisher(QStringLiteral("Sorvel"));
    options.commands = &commands;
    options.sourceFactory = constantSources();
    auto player = std::make_unique<SorvelPlayer>(delegate, std::nullopt, makeEqualizer(), true, options);
    player->play({item("0.1:4410000"), item("0.2:4410000")}, 0);
    ASSERT_TRUE(delegate.waitFor("status playing"));
    ASSERT_TRUE(waitForNowPlayingState(player->nowPlaying(), NowPlayingState::Playing)); // heard, not only started
    player->waitForPendingCommands();

    EXPECT_EQ(playerctl({"metadata", "--format", "{{title}}|{{artist}}|{{album}}|{{mpris:length}}"}),
              "Song Title|Some Artist|An Album|215000000");
    EXPECT_EQ(playerctl({"status"}), "Playing");
    EXPECT_EQ(playerctl({"loop"}), "None");

    playerctl({"play-pause"});
    EXPECT_TRUE(commands.waitFor("playPause"));
    playerctl({"next"});
    EXPECT_TRUE(commands.waitFor("next"));
    // A trailing plus makes this a relative seek. It crosses the bus in microseconds, 10000000
    // here, and must reach the handler as 10 seconds.
    playerctl({"position", "10+"});
    EXPECT_TRUE(commands.waitFor("seek 10"));
    // An absolute position is sent together with the track it is meant for. The id is still that
    // of the first item, since "next" was only recorded.
    playerctl({"position", "42"});
    EXPECT_TRUE(commands.waitFor("position 0.1:4410000 42"));
    playerctl({"loop", "Playlist"});
    EXPECT_TRUE(commands.waitFor("repeat all"));

    // A loop status that is not one is refused and changes nothing: the next valid one is the next call.
    {
        const std::size_t before = commands.callCount();
        // The result is left unchecked, as the exact list of calls below shows whether the value
        // had an effect. Each gdbus call ends before the next one starts, which keeps the order
        // certain.
        setPlayerProperty("LoopStatus", "<'Forever'>");
        ASSERT_TRUE(setPlayerProperty("LoopStatus", "<'None'>"));
        ASSERT_TRUE(commands.waitFor("repeat none", before));
        EXPECT_EQ(commands.callsSince(before), std::vector<QString>{"repeat none"});
    }

    // Properties.Set as a client sends it: values that are not the property's are refused with the error that
    // says why, and change nothing; the rest still work.
    {
        const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
        struct Case {
            const char* name;
            QString interface;
            QString property;
            QVariant value;
            QString error; // empty: taken
        };
        // The last row has to be one that is taken, because the wait after the loop looks for its
        // call, "shuffle items". A taken row added here also needs its call in the expected list.
        const Case cases[] = {
            {"an unknown loop status", playerInterface, "LoopStatus", QStringLiteral("Forever"),
             "org.freedesktop.DBus.Error.InvalidArgs"},
            {"a loop status that is no text", playerInterface, "LoopStatus", 2, "org.freedesktop.DBus.Error.InvalidArgs"},
            {"a volume that is no number", playerInterface, "Volume", QStringLiteral("loud"),
             "org.freedesktop.DBus.Error.InvalidArgs"},
            {"a read-only property", playerInterface, "PlaybackStatus", QStringLiteral("Paused"),
             "org.freedesktop.DBus.Error.PropertyReadOnly"},
            {"an unknown property", playerInterface, "Colour", QStringLiteral("red"), "org.freedesktop.DBus.Error.UnknownProperty"},
            {"an unknown interface", "org.example.Nothing", "LoopStatus", QStringLiteral("None"),
             "org.freedesktop.DBus.Error.UnknownInterface"},
            {"a loop status", playerInterface, "LoopStatus", QStringLiteral("Track"), ""},
            {"a volume given as an integer", playerInterface, "Volume", 1, ""},
            {"shuffle", playerInterface, "Shuffle", true, ""},
        };
        const std::size_t before = commands.callCount();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            QDBusMessage set = QDBusMessage::createMethodCall("org.mpris.MediaPlayer2.Sorvel", "/org/mpris/MediaPlayer2",
                                                              "org.freedesktop.DBus.Properties", "Set");
            // Set expects its third argument as a D-Bus variant. Without the QDBusVariant wrapper
            // the value would go out as a bare string or number and the signature would not match.
            set << c.interface << c.property << QVariant::fromValue(QDBusVariant(c.value));
            const QDBusMessage reply = QDBusConnection::sessionBus().call(set);
            EXPECT_EQ(reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() : QString{}, c.error)
                << reply.errorMessage().toStdString();
        }
        ASSERT_TRUE(commands.waitFor("shuffle items", before));
        EXPECT_EQ(commands.callsSince(before), (std::vector<QString>{"repeat one", "volume 1", "shuffle items"}));

        QDBusMessage getAll = QDBusMessage::createMethodCall("org.mpris.MediaPlayer2.Sorvel", "/org/mpris/MediaPlayer2",
                                                             "org.freedesktop.DBus.Properties", "GetAll");
        getAll << playerInterface;
        const QDBusMessage all = QDBusConnection::sessionBus().call(getAll);
        ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
        // The map arrives as a QDBusArgument that still has to be unpacked, which qdbus_cast does.
        // value(0) gives an invalid QVariant if the reply has no arguments, so the checks fail
        // instead of reading out of range.
        const QVariantMap properties = qdbus_cast<QVariantMap>(all.arguments().value(0));
        EXPECT_EQ(properties.value("PlaybackStatus").toString(), "Playing");
        EXPECT_TRUE(properties.contains("LoopStatus"));
        EXPECT_TRUE(properties.contains("Metadata"));
        EXPECT_EQ(busProperty(playerInterface, "CanControl"), "(<true>,)");
    }

    // Quit is offered when it works.
    EXPECT_EQ(busProperty("org.mpris.MediaPlayer2", "CanQuit"), "(<true>,)");
    {
        QProcess quit;
        quit.start("gdbus", {"call", "--session", "--dest", "org.mpris.MediaPlayer2.Sorvel", "--object-path",
                             "/org/mpris/MediaPlayer2", "--method", "org.mpris.MediaPlayer2.Quit"});
        ASSERT_TRUE(quit.waitForFinished(20000));
        EXPECT_TRUE(commands.waitFor("quit"));
    }

    // Volumes beyond the ends are taken as the ends; NaN is no volume. A call made after each shows that
    // the one before it has been handled.
    const std::pair<const char*, const char*> volumes[] = {
        {"<1e308>", "volume 1"}, {"<-3.5>", "volume 0"}, {"<0.25>", "volume 0.25"}, {"<nan>", nullptr}, {"<inf>", "volume 1"},
    };
    // The 0.5 set after each value marks the end of its row: -3.5 must leave "volume 0", "volume
    // 0.5", while NaN must leave "volume 0.5" alone. A row that itself gave 0.5 would end the wait
    // too early.
    for (const auto& [value, expected] : volumes) {
        SCOPED_TRACE(value);
        const std::size_t before = commands.callCount();
        ASSERT_TRUE(setPlayerProperty("Volume", value));
        ASSERT_TRUE(setPlayerProperty("Volume", "<0.5>"));
        ASSERT_TRUE(commands.waitFor("volume 0.5", before));
        std::vector<QString> want;
        if (expected)
            want.push_back(expected);
        want.push_back("volume 0.5");
        EXPECT_EQ(commands.callsSince(before), want);
    }

    // Property changes reach the bus (the MPRIS thread publishes them in order).
    QProcess follower;
    follower.start("playerctl", {"--player=Sorvel", "--follow", "status"});
    // Reading "Playing" first proves that the follower is attached before the pause, so the
    // "Paused" it prints later comes from a change and not from its first look.
    ASSERT_TRUE(followStatusUntil(follower, "Playing"));
    player->pause();
    ASSERT_TRUE(delegate.waitFor("status paused"));
    EXPECT_TRUE(followStatusUntil(follower, "Paused"));
    // With --follow, playerctl does not end by itself.
    follower.kill();
    follower.waitForFinished();

    player.reset(); // the object and the name go with the player
    EXPECT_EQ(playerctl({"status"}), "");
}
