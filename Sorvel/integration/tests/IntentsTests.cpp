// The intents interface over the session bus (a second connection calls it, as a verb process does),
// against a signed-in app state over the test server, a real store and the Secret Service.

#include "Sorvel/integration/Intents.h"

#include "Sorvel/model/EqualizerConfiguration.h"
#include "Sorvel/playback/EqualizerSettings.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/AppState.h"
#include "testing/session/AppStateFixture.h"
#include "testing/CapturedLog.h"
#include "SorvelPlayer/SorvelPlayer.h"
#include "server-client/CredentialStore.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QUuid>

#include <algorithm>

using namespace sorvel;
using sorvel::integration::IntentsAdaptor;
using sorvel::model::Entity;
namespace errors = sorvel::integration::intent_errors;

namespace {

// Drives the intents adaptor with real D-Bus calls and compares the replies, the tracks handed to
// the player, the settings and the log with what the app state does when used directly. The
// fixture exports the adaptor on the main connection, and `call` sends a method from a second one,
// then runs the event loop until the answer is in, because adaptor and caller share a thread. Most
// tests sign in and sync first, so that they can take real ids from the store; the others check
// the signed-out replies. The track snapshot test needs neither bus nor session.
QStringList sorted(QStringList list)
{
    // The list came in by value, so the caller's order stays as it was. Duplicates survive the
    // sort, so two shuffles compare equal only if each track occurs equally often in both.
    list.sort();
    return list;
}

// Owns both ends of the bus for one test. The base class supplies the app state, store, settings,
// credentials and test server; this class adds the exported object and the calling connection.
class IntentsTest : public session::testing::AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        // The adaptor takes a reference to the app state, so this has to come before its
        // construction.
        makeAppState();
        // `busObject` is the parent and deletes the adaptor. QtDBus finds adaptors among the
        // children of a registered object, which is why a plain QObject is enough to carry it.
        new IntentsAdaptor(&busObject, *app);
        // `Id128` gives 32 hex digits without braces or dashes. That matters here: an element of a
        // D-Bus object path may hold only letters, digits and underscores, so the default UUID
        // format would make the path invalid.
        path = QStringLiteral("/dev/vanto/Sorvel/tests/") + QUuid::createUuid().toString(QUuid::Id128);
        ASSERT_TRUE(QDBusConnection::sessionBus().registerObject(path, &busObject, QDBusConnection::ExportAdaptors));
        callerName = QStringLiteral("intents-caller-") + QUuid::createUuid().toString(QUuid::Id128);
        // connectToBus returns the existing connection if the name is already in use, so a fresh
        // name gives each test its own. A separate connection also makes the messages travel
        // through the bus daemon instead of being delivered locally.
        caller = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, callerName));
        ASSERT_TRUE(caller->isConnected());
    }

    void TearDown() override
    {
        // Comes before the base class tears down, so that no further call is dispatched to the
        // adaptor while the app state goes away.
        QDBusConnection::sessionBus().unregisterObject(path);
        // disconnectFromBus closes a connection only once no QDBusConnection object refers to it,
        // so the held one is dropped first.
        caller.reset();
        QDBusConnection::disconnectFromBus(callerName);
        AppStateFixture::TearDown();
    }

    void signIn()
    {
        QCoro::waitFor(app->signIn(*credentials));
        ASSERT_NE(app->sessionState(), nullptr);
        // The sync is awaited so that the store holds the server's library before a test asks
        // `firstIdOf` for ids.
        QCoro::waitFor(app->sessionState()->syncManager()->sync());
    }

    /// Calls `method` from the other connection; the event loop runs until the reply is in.
    QDBusMessage call(const QString& method, const QVariantList& arguments = {})
    {
        // Addressed to the unique name of the main connection, so the tests need not claim a
        // well-known service name, which another process on the same bus could already own.
        auto message =
            QDBusMessage::createMethodCall(QDBusConnection::sessionBus().baseService(), path, IntentsAdaptor::interfaceName(), method);
        message.setArguments(arguments);
        // The call must not block: the adaptor's slot runs from this thread's event loop, so a
        // blocking call would wait for an answer that nothing could produce.
        QDBusPendingCallWatcher watcher{caller->asyncCall(message)};
        QSignalSpy finished{&watcher, &QDBusPendingCallWatcher::finished};
        // If the reply is already in, the signal may never come again, and waiting for it would
        // last the full minute. A timeout is recorded with EXPECT because ASSERT cannot be used in
        // a function that returns a value.
        if (!watcher.isFinished()) {
            EXPECT_TRUE(finished.wait(60000)) << method.toStdString();
        }
        return watcher.reply();
    }

    // Valid only after `signIn`: signed out, `sessionState()` is null and this would dereference
    // it. The same holds for `handedOver`.
    playback::PlaybackManager& playback() { return app->sessionState()->playbackManager(); }

    QStringList handedOver() { return session::testing::handedOver(playback()); }

    // Returns the first stored id of an album, artist or playlist. Fetches are typed by row, so
    // each kind has its own branch; another entity would match none and give an empty list.
    QString firstIdOf(Entity entity)
    {
        const auto ids = [&] {
            QStringList all;
            auto request = model::FetchRequest::of(entity);
            if (entity == Entity::Album)
                for (const auto& row : store().reads().fetch<model::Album>(request))
                    all << *row.id;
            if (entity == Entity::Artist)
                for (const auto& row : store().reads().fetch<model::Artist>(request))
                    all << *row.id;
            // Playlists with fewer than two items are passed over, so that the one chosen has an
            // order to keep or to shuffle.
            if (entity == Entity::Playlist)
                for (const auto& row : store().reads().fetch<model::Playlist>(request))
                    if (store().reads().playlistItems(*row.id).size() >= 2)
                        all << *row.id;
            return all;
        }();
        EXPECT_FALSE(ids.isEmpty());
        // `value(0)` gives an empty string for an empty list, so a library without such a row
        // shows up as the failed expectation above and not as an out-of-range access.
        return ids.value(0);
    }

    QObject busObject;
    QString path;
    QString callerName;
    std::unique_ptr<QDBusConnection> caller;
};

} // namespace

// Each case runs the direct operation first and keeps the ids it hands over, then puts another
// track in the player, then makes the bus call and compares. The order matters, since both ways
// write to the same player.
TEST_F(IntentsTest, EachMethodPlaysWhatTheViewsOperationPlays)
{
    signIn();
    auto& store = this->store();
    const QString albumId = firstIdOf(Entity::Album);
    const QString artistId = firstIdOf(Entity::Artist);
    const QString playlistId = firstIdOf(Entity::Playlist);
    // These are copies taken out of the optionals. The lambdas in the cases capture them by
    // reference, so they have to be declared before the table and outlive the loop.
    const auto album = *store.reads().album(albumId);
    const auto artist = *store.reads().artist(artistId);
    const auto playlist = *store.reads().playlist(playlistId);
    // Two more favourites, so that there surely is something to shuffle.
    const auto tracks = store.reads().fetch<model::Track>(model::FetchRequest::of(Entity::Track));
    ASSERT_GE(tracks.size(), 2u);
    QCoro::waitFor(app->favorite(tracks[0]));
    QCoro::waitFor(app->favorite(tracks[1]));

    struct Case {
        const char* name;
        const char* method;
        QVariantList arguments;
        std::function<void()> reference; // the views' operation
        // Chooses the comparison: as sets with repeats for a shuffled case, in exact order for the
        // others.
        bool shuffled;
    };
    const Case cases[] = {
        {"an album from its first song", "PlayAlbum", {albumId, false}, [&] { app->play(album, 0); }, false},
        {"an album shuffled", "PlayAlbum", {albumId, true}, [&] { app->shuffle(album); }, true},
        {"an artist", "PlayArtist", {artistId, false}, [&] { app->play(artist); }, false},
        {"an artist shuffled", "PlayArtist", {artistId, true}, [&] { app->shuffle(artist); }, true},
        {"a playlist from its first song", "PlayPlaylist", {playlistId, false}, [&] { app->play(playlist, 0); }, false},
        {"a playlist shuffled", "PlayPlaylist", {playlistId, true}, [&] { app->shuffle(playlist); }, true},
        {"the whole library shuffled", "ShuffleAll", {}, [&] { app->shuffleLibrary(); }, true},
        {"the favourites shuffled", "ShuffleFavorites", {}, [&] { app->shuffleFavorites(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.reference();
        const QStringList expected = handedOver();
        ASSERT_FALSE(expected.isEmpty());
        // Something else plays in between, so that the call is seen to change it.
        app->play(std::vector<model::Track>{tracks.back()}, 0);
        // Makes sure the reference's tracks are really gone. Otherwise a call that replied but did
        // nothing would still match `expected`.
        ASSERT_EQ(handedOver(), QStringList{*tracks.back().id});

        const auto reply = call(QString::fromLatin1(c.method), c.arguments);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        const QStringList played = handedOver();
        // The reference and the call shuffle separately, so their orders may differ: B, A, C and
        // C, B, A both sort to A, B, C and pass. An unshuffled call has to match position by
        // position.
        if (c.shuffled)
            EXPECT_EQ(sorted(played), sorted(expected));
        else
            EXPECT_EQ(played, expected);
    }
}

TEST_F(IntentsTest, PlayMethodsLogTheirIdAndShuffleAndTheOthersLogNothing)
{
    signIn();
    const QString artistId = firstIdOf(Entity::Artist);
    const QString albumId = firstIdOf(Entity::Album);
    // Created after the sign-in and the id lookups, so that the counts below concern the four
    // calls that follow.
    sorvel::testing::CapturedLog captured{spdlog::level::info};
    ASSERT_EQ(call(QStringLiteral("PlayArtist"), {artistId, true}).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(call(QStringLiteral("PlayArtist"), {artistId, false}).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(call(QStringLiteral("PlayAlbum"), {albumId, false}).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(call(QStringLiteral("ShuffleAll")).type(), QDBusMessage::ReplyMessage);
    const auto id = artistId.toStdString();
    // The two PlayArtist calls differ only in the flag, so each full line, id and flag included,
    // has to turn up exactly once. The log category names the intent, and the text carries the
    // arguments.
    EXPECT_EQ(captured.linesStartingWith("PlayArtistIntent", "perform id=" + id + " shuffle=true").size(), 1u);
    EXPECT_EQ(captured.linesStartingWith("PlayArtistIntent", "perform id=" + id + " shuffle=false").size(), 1u);
    EXPECT_EQ(captured.linesStartingWith("PlayAlbumIntent", "perform id=" + albumId.toStdString() + " shuffle=false").size(), 1u);
    EXPECT_TRUE(captured.linesStartingWith("Intents", "").empty());
}

// No case here may start playback. The check after the loop covers them all at once, and
// CurrentTrack depends on it too, since it expects that there is no current track.
TEST_F(IntentsTest, FailuresAreTheirOwnErrorsAndPlayNothing)
{
    signIn();
    const QString albumId = firstIdOf(Entity::Album);
    struct Case {
        const char* method;
        QVariantList arguments;
        QString error;
    };
    // The limits are tested from just outside: one character over `kMaxArgumentLength` is refused,
    // and text made only of spaces counts as no argument. An id that is well formed but unknown,
    // or of the wrong kind, gives `entityNotFound` instead.
    const Case cases[] = {
        {"CurrentTrack", {}, errors::entityNotFound}, // nothing has played yet
        {"PlayAlbum", {QStringLiteral("no-such-album"), false}, errors::entityNotFound},
        {"PlayArtist", {QStringLiteral("no-such-artist"), true}, errors::entityNotFound},
        {"PlayPlaylist", {albumId, false}, errors::entityNotFound}, // an album's id is no playlist's
        {"PlayAlbum", {QString{}, false}, errors::invalidArgument},
        {"PlayPlaylist", {QStringLiteral("   "), true}, errors::invalidArgument},
        {"PlayArtist", {QString(IntentsAdaptor::kMaxArgumentLength + 1, QLatin1Char('a')), false}, errors::invalidArgument},
        {"ShuffleDownloads", {}, errors::nothingToPlay}, // nothing is downloaded
        {"ShowSearch", {QStringLiteral(" ")}, errors::invalidArgument},
        {"ShowSearch", {QString(IntentsAdaptor::kMaxArgumentLength + 1, QLatin1Char('a'))}, errors::invalidArgument},
    };
    for (const auto& c : cases) {
        // Cut to 20 characters, because two cases pass an argument longer than the allowed
        // maximum. A case without arguments yields an invalid variant here, which turns into empty
        // text.
        SCOPED_TRACE(std::string(c.method) + " " + c.arguments.value(0).toString().left(20).toStdString());
        const auto reply = call(QString::fromLatin1(c.method), c.arguments);
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), c.error);
        EXPECT_TRUE(reply.errorMessage().endsWith(QLatin1Char('.'))) << reply.errorMessage().toStdString();
    }
    EXPECT_TRUE(handedOver().isEmpty());
}

TEST_F(IntentsTest, SignedOutEveryMethodFailsWithNotSignedIn)
{
    QCoro::waitFor(app->start());
    // Without a prior sign-in, `start` has to end with no session, which is the state the calls
    // below need.
    ASSERT_EQ(app->sessionState(), nullptr);
    // The ids are made up, yet the expected error is `notSignedIn` and not `entityNotFound`: the
    // session is checked before anything is looked up.
    const std::pair<const char*, QVariantList> calls[] = {
        {"PlayAlbum", {QStringLiteral("a"), false}},
        {"PlayArtist", {QStringLiteral("a"), true}},
        {"PlayPlaylist", {QStringLiteral("a"), false}},
        {"ShuffleAll", {}},
        {"ShuffleFavorites", {}},
        {"ShuffleDownloads", {}},
        {"CurrentTrack", {}},
        {"ShowSearch", {QStringLiteral("harbour")}},
    };
    for (const auto& [method, arguments] : calls) {
        SCOPED_TRACE(method);
        const auto reply = call(QString::fromLatin1(method), arguments);
        EXPECT_EQ(reply.errorName(), errors::notSignedIn);
        EXPECT_EQ(reply.errorMessage(), QStringLiteral("Not signed in"));
    }
}

TEST_F(IntentsTest, ShowSearchHandsTheTextToTheWindow)
{
    signIn();
    // The spy is attached before the call, as the signal is expected to have been emitted by the
    // time the reply is in.
    QSignalSpy requested{app.get(), &session::AppState::searchRequested};
    // An accented letter, a space and a percent sign show that the text arrives unchanged, neither
    // escaped nor decoded on the way.
    const auto reply = call(QStringLiteral("ShowSearch"), {QStringLiteral("Béat 50%")});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.first().first().toString(), QStringLiteral("Béat 50%"));
}

TEST_F(IntentsTest, CurrentTrackIsThePlayingTracksEntity)
{
    signIn();
    const QString albumId = firstIdOf(Entity::Album);
    const auto first = store().reads().sortedTracks(albumId).front();
    // Attached before PlayAlbum, so that a track change during the call is counted and not lost.
    QSignalSpy changed{&playback(), &playback::PlaybackManager::currentTrackChanged};
    ASSERT_EQ(call(QStringLiteral("PlayAlbum"), {albumId, false}).type(), QDBusMessage::ReplyMessage);
    // The signal says only that the track changed, not to which one, so the id is checked again
    // after each wait. If the first song is already current, the loop body never runs; a silent
    // minute fails the test.
    while (playback().currentTrackId() != first.id)
        ASSERT_TRUE(changed.wait(60000));

    const auto reply = call(QStringLiteral("CurrentTrack"));
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // A map inside a reply arrives as a packed D-Bus argument, and `qdbus_cast` unpacks it. A
    // reply without arguments would give an empty map and fail the comparisons below.
    const auto entity = integration::TrackEntity::fromMap(qdbus_cast<QVariantMap>(reply.arguments().value(0)));
    const auto album = *store().reads().album(albumId);
    EXPECT_EQ(entity.id, *first.id);
    EXPECT_EQ(entity.title, first.name.value_or(QStringLiteral("Untitled")));
    EXPECT_EQ(entity.artist, first.artistsText());
    EXPECT_EQ(entity.album, album.name.value_or(QStringLiteral("Untitled album")));
    // The album artist falls back in two steps: the album's own field, then the name from its
    // artist row, then empty text.
    EXPECT_EQ(entity.albumArtist, album.albumArtist.value_or(album.artistRowName.value_or(QString{})));
    EXPECT_EQ(entity.duration, double(first.durationInSeconds));
    // The equality above would also hold if both sides were zero, so a real length is asked for as
    // well.
    EXPECT_GT(entity.duration, 0.0);
}

TEST(TrackEntity, IsASnapshotOfTheTrack)
{
    // Against an empty store: the album row is not there, so the album artist stays empty.
    QTemporaryDir dir;
    // Declared after the temporary directory and therefore destroyed before it, so the database is
    // closed by the time its folder is deleted.
    model::PersistenceManager persistence{dir.filePath(QStringLiteral("store.sqlite"))};
    model::Track withAlbum;
    withAlbum.id = QStringLiteral("t1");
    withAlbum.name = QStringLiteral("Song");
    withAlbum.artistNames = QStringList{QStringLiteral("Singer")};
    withAlbum.durationInSeconds = 215;
    // The album's title comes from this reference on the track, not from the store, so "Record" is
    // expected even though no album row a1 exists.
    withAlbum.album = model::AlbumRef{0, QStringLiteral("a1"), QStringLiteral("Record"), {}, {}, {}};
    model::Track bare;
    bare.id = QStringLiteral("t2");

    struct Case {
        const char* name;
        const model::Track& track;
        // An empty `artist` here does not mean that the entity's artist is empty: the exact
        // comparison is skipped, and the loop still demands some text. An empty `subtitle`
        // likewise turns its check off.
        integration::TrackEntity expected;
        QString subtitle;
    };
    const Case cases[] = {
        {"a track of 215 s",
         withAlbum,
         {"t1", "Song", withAlbum.artistsText(), "", "Record", 215.0},
         withAlbum.artistsText() + QStringLiteral(" \u2014 Record")},
        {"a track without a name or an album", bare, {"t2", "Untitled", "", "", "Untitled album", 0.0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entity = integration::trackEntity(c.track, persistence.store());
        EXPECT_EQ(entity.id, c.expected.id);
        EXPECT_EQ(entity.title, c.expected.title);
        if (!c.expected.artist.isEmpty()) {
            EXPECT_EQ(entity.artist, c.expected.artist);
        }
        EXPECT_FALSE(entity.artist.isEmpty());
        EXPECT_EQ(entity.albumArtist, c.expected.albumArtist);
        EXPECT_EQ(entity.album, c.expected.album);
        EXPECT_EQ(entity.duration, c.expected.duration);
        if (!c.subtitle.isEmpty()) {
            EXPECT_EQ(entity.subtitle(), c.subtitle);
        }
        // Maps are compared, so the round trip covers every key that `toMap` writes, including
        // those not checked one by one above.
        EXPECT_EQ(integration::TrackEntity::fromMap(entity.toMap()).toMap(), entity.toMap());
    }
}

namespace {

// Unpacks a reply that holds an array of maps. QtDBus leaves such a nested type packed, and
// streaming it out fills the list. Callers assert the reply type first, because an error reply
// carries no such array.
QList<QVariantMap> entitiesOf(const QDBusMessage& reply)
{
    QList<QVariantMap> list;
    const auto argument = reply.arguments().value(0).value<QDBusArgument>();
    argument >> list;
    return list;
}

} // namespace

TEST_F(IntentsTest, EntitiesAreLookedUpSuggestedAndSearchedOverTheBus)
{
    signIn();
    const QString albumId = firstIdOf(Entity::Album);
    const auto album = *store().reads().album(albumId);
    const auto lookup = call(QStringLiteral("Lookup"), {QStringLiteral("album"), QStringList{albumId}});
    ASSERT_EQ(lookup.type(), QDBusMessage::ReplyMessage) << lookup.errorMessage().toStdString();
    // The D-Bus signature of an array of maps from string to variant. Clients decode by it, so a
    // change in the returned type is caught here even if the values stay right.
    EXPECT_EQ(lookup.signature(), QStringLiteral("aa{sv}"));
    const auto found = entitiesOf(lookup);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].value(QStringLiteral("id")).toString(), albumId);
    EXPECT_EQ(found[0].value(QStringLiteral("title")).toString(), *album.name);

    // Dropping the first letter and raising the rest shows that the search matches inside a title
    // and ignores case: "Harbour" would be sought as "ARBOUR". The plural "albums" is accepted as
    // a type name too.
    const auto search = call(QStringLiteral("Search"), {QStringLiteral("albums"), album.name->mid(1).toUpper()});
    ASSERT_EQ(search.type(), QDBusMessage::ReplyMessage) << search.errorMessage().toStdString();
    QStringList ids;
    for (const auto& entity : entitiesOf(search))
        ids << entity.value(QStringLiteral("id")).toString();
    // Other titles may contain the same letters, so the album only has to be among the results.
    EXPECT_TRUE(ids.contains(albumId));

    const auto suggest = call(QStringLiteral("Suggest"), {QStringLiteral("artist")});
    ASSERT_EQ(suggest.type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(entitiesOf(suggest).isEmpty());

    struct Case {
        const char* method;
        QVariantList arguments;
    };
    // An unknown type is refused even with no ids to look up, and tracks cannot be searched by
    // this method although they are entities elsewhere.
    const Case refused[] = {
        {"Lookup", {QStringLiteral("genre"), QStringList{}}},
        {"Search", {QStringLiteral("track"), QStringLiteral("a")}},
        {"Search", {QStringLiteral("album"), QString(IntentsAdaptor::kMaxArgumentLength + 1, QLatin1Char('x'))}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(call(QString::fromLatin1(c.method), c.arguments).errorName(), errors::invalidArgument);
    }
}

TEST_F(IntentsTest, SignedOutOnlyPresetsAreThere)
{
    QCoro::waitFor(app->start());
    // The store is usable without a session, which is why presets can be offered signed out. The
    // six numbers after the name are the band gains, compared again at the end of the test.
    store().localEdits().saveEqualizerPreset({0, QUuid::createUuid(), QStringLiteral("Warm"), 3, 0, -2, 0, 1, 6});
    const auto presets = call(QStringLiteral("Suggest"), {QStringLiteral("preset")});
    ASSERT_EQ(presets.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(entitiesOf(presets).value(0).value(QStringLiteral("title")).toString(), QStringLiteral("Warm"));
    // The element type is spelled out because the compiler cannot deduce it from nested braces.
    for (const auto& [method, arguments] : std::initializer_list<std::pair<const char*, QVariantList>>{
             {"Lookup", {QStringLiteral("album"), QStringList{QStringLiteral("a")}}},
             {"Suggest", {QStringLiteral("server")}},
             {"Search", {QStringLiteral("artist"), QStringLiteral("a")}},
             {"Open", {QStringLiteral("album:a")}},
             {"SelectAlternateServer", {QString{}}}}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(call(QString::fromLatin1(method), arguments).errorName(), errors::notSignedIn);
    }
    // Loading a preset signed out stores it for the next session.
    ASSERT_EQ(call(QStringLiteral("LoadEqualizerPreset"), {QStringLiteral("warm")}).type(), QDBusMessage::ReplyMessage);
    // The preset was saved as "Warm" and loaded as "warm", so names are matched without regard to
    // case. With no session there is no player to ask, and the settings are the only place to
    // look.
    const auto stored = settings->value(model::keys::equalizerConfiguration);
    EXPECT_FALSE(stored.bypass);
    EXPECT_EQ(stored.setting.custom, (std::array<float, 6>{3, 0, -2, 0, 1, 6}));
}

TEST_F(IntentsTest, APresetIsStoredAndAppliedWithTheEqualizerOn)
{
    signIn();
    const QUuid id = QUuid::createUuid();
    store().localEdits().saveEqualizerPreset({0, id, QStringLiteral("Warm"), 3, 0, -2, 0, 1, 6});
    // These two names differ only in case. Since lookup ignores case, "Twin" fits both and is
    // refused as ambiguous at the end of the test, even though one of them matches it letter for
    // letter.
    store().localEdits().saveEqualizerPreset({0, QUuid::createUuid(), QStringLiteral("Twin"), 0, 0, 0, 0, 0, 0});
    store().localEdits().saveEqualizerPreset({0, QUuid::createUuid(), QStringLiteral("twin"), 1, 1, 1, 1, 1, 1});
    const std::array<float, 6> gains{3, 0, -2, 0, 1, 6};
    // Loading a preset has to leave the equalizer on whether it was bypassed before or not.
    for (const bool bypassedBefore : {false, true}) {
        SCOPED_TRACE(bypassedBefore ? "bypassed before" : "on before");
        auto& player = playback().player();
        // This is a local copy, so the changes below reach the player only through `setEqualizer`.
        auto equalizer = player.equalizer();
        equalizer.setBypass(bypassedBefore);
        for (auto& band : equalizer.bands())
            band.gain = 0;
        player.setEqualizer(equalizer);
        // Player and settings are both put back to flat gains. Without this, the second pass would
        // find the preset left by the first and succeed even if the call did nothing.
        settings->setValue(model::keys::equalizerConfiguration, playback::equalizerConfiguration(equalizer));

        // A new capture for each pass, so that exactly one line is expected each time and not two
        // in the second.
        sorvel::testing::CapturedLog captured{spdlog::level::info};
        const auto reply = call(QStringLiteral("LoadEqualizerPreset"), {id.toString(QUuid::WithoutBraces)});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_EQ(
            captured.linesStartingWith("LoadEqualizerPresetIntent", "perform id=" + id.toString(QUuid::WithoutBraces).toStdString())
                .size(),
            1u);
        const auto stored = settings->value(model::keys::equalizerConfiguration);
        EXPECT_FALSE(stored.bypass);
        EXPECT_EQ(stored.setting.custom, gains);
        const auto applied = player.equalizer();
        EXPECT_FALSE(applied.bypass());
        // A band can be bypassed on its own, apart from the whole equalizer, so gain and bypass
        // are both checked for each of the six.
        for (std::size_t band = 0; band < 6; ++band) {
            EXPECT_EQ(applied.bands()[band].gain, gains[band]) << band;
            EXPECT_FALSE(applied.bands()[band].bypass) << band;
        }
    }
    EXPECT_EQ(call(QStringLiteral("LoadEqualizerPreset"), {QStringLiteral("Twin")}).errorName(), errors::invalidArgument);
    EXPECT_EQ(call(QStringLiteral("LoadEqualizerPreset"), {QUuid::createUuid().toString()}).errorName(), errors::entityNotFound);
    EXPECT_EQ(call(QStringLiteral("LoadEqualizerPreset"), {QStringLiteral("Cold")}).errorName(), errors::entityNotFound);
}

TEST_F(IntentsTest, TheServerSwitchTakesOnlyStoredHttpAddresses)
{
    signIn();
    auto* state = app->sessionState();
    const QUrl initial = state->initialServerUrl();
    // The same test server under another name, so that the session still reaches it.
    QUrl alternate = initial;
    alternate.setHost(QStringLiteral("localhost"));
    alternate.setPath(QStringLiteral("/"));
    store().localEdits().addAlternateServer(alternate);
    // Written straight to the store, so the refusal tested later has to come from the switch
    // itself and not from whatever accepts new addresses.
    store().localEdits().addAlternateServer(QUrl{QStringLiteral("ftp://music.example.org/")});
    const auto servers = store().reads().alternateServers();
    ASSERT_EQ(servers.size(), 2u);
    // Relies on the store returning the servers in the order they were added: localhost first,
    // then the ftp address.
    const QString alternateId = integration::serverEntityId(servers[0].rowId);
    const QString ftpId = integration::serverEntityId(servers[1].rowId);
    // Read anew at each use, since a switch replaces the address in the client's credentials.
    const auto serverUrl = [&] { return state->client()->credentials().serverUrl; };

    sorvel::testing::CapturedLog captured{spdlog::level::info};
    ASSERT_EQ(call(QStringLiteral("SelectAlternateServer"), {alternateId}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(serverUrl(), alternate);
    EXPECT_EQ(settings->value(model::keys::alternateServerUrl), std::optional<QUrl>{alternate});
    // The log names just the host, not the whole address.
    EXPECT_EQ(captured.linesStartingWith("SelectAlternateServerIntent", "perform id=localhost").size(), 1u);
    // The next requests go to the stored address, and work.
    QCoro::waitFor(state->syncManager()->sync());
    EXPECT_TRUE(app->syncError().isEmpty()) << app->syncError().toStdString();

    struct Case {
        const char* name;
        QString id;
        QString error;
    };
    // Three stages of refusal: text that is no server id, a well-formed id without a row, and an
    // existing row whose scheme is not accepted. After each, the session must still use the
    // address chosen before.
    const Case refused[] = {
        {"a free address", QStringLiteral("https://evil.example.org/"), errors::invalidArgument},
        {"an unknown id", integration::serverEntityId(servers[1].rowId + 100), errors::entityNotFound},
        {"an ftp address", ftpId, errors::invalidServerAddress},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(QStringLiteral("SelectAlternateServer"), {c.id}).errorName(), c.error);
        EXPECT_EQ(serverUrl(), alternate);
    }

    // An empty id means going back to the address of the sign-in. The saved setting is removed,
    // not overwritten with the initial address, and the log line then has "unknown" in place of a
    // host.
    ASSERT_EQ(call(QStringLiteral("SelectAlternateServer"), {QString{}}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(serverUrl(), initial);
    EXPECT_EQ(settings->value(model::keys::alternateServerUrl), std::nullopt);
    EXPECT_EQ(captured.linesStartingWith("SelectAlternateServerIntent", "perform id=unknown").size(), 1u);
    // Runs over everything captured since the first switch, the sync included, so the access token
    // may not appear in any of those lines.
    for (const auto& line : captured.lines())
        EXPECT_EQ(line.text.find(credentials->accessToken.toStdString()), std::string::npos) << line.text;
}

TEST_F(IntentsTest, SearchResultsOpenTheirPages)
{
    signIn();
    std::vector<session::SpotlightDestination> opened;
    int reported = 0;
    // The first handler records where a navigation leads, the second counts identifiers that could
    // not be decoded. Both write to locals of this test.
    app->setSpotlightHandlers([&](const session::SpotlightDestination& to) { opened.push_back(to); },
                              [&](const std::exception&) { ++reported; });
    using Kind = session::SpotlightDestination::Kind;
    struct Case {
        const char* identifier;
        std::optional<session::SpotlightDestination> destination;
        QString error; // over the bus
    };
    // A song opens its album's page with the song marked, so "track:T1:A1" leads to album A1 with
    // T1 as the third field. "track:T1" can be decoded but names no album: it leads nowhere and is
    // not reported. A wrong type, a surplus part or a missing id is reported as undecodable.
    const Case cases[] = {
        {"album:A1", session::SpotlightDestination{Kind::Album, QStringLiteral("A1"), std::nullopt}, {}},
        {"track:T1:A1", session::SpotlightDestination{Kind::Album, QStringLiteral("A1"), QStringLiteral("T1")}, {}},
        {"track:T1:", std::nullopt, errors::entityNotFound},
        {"track:T1", std::nullopt, errors::entityNotFound},
        {"artist:R1", session::SpotlightDestination{Kind::Artist, QStringLiteral("R1"), std::nullopt}, {}},
        {"playlist:P1", session::SpotlightDestination{Kind::Playlist, QStringLiteral("P1"), std::nullopt}, {}},
        {"genre:G1", std::nullopt, errors::invalidArgument},
        {"album:A1:X", std::nullopt, errors::invalidArgument},
        {"album", std::nullopt, errors::invalidArgument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        const QString identifier = QString::fromLatin1(c.identifier);
        // Directly, with the sheets open: a navigation closes them first.
        app->setShowSettingsSheet(true);
        app->setShowNowPlayingSheet(true);
        opened.clear();
        EXPECT_EQ(app->handleSpotlightSearch(identifier), c.destination.has_value());
        // Nothing recorded becomes an empty optional, so one comparison covers both kinds of case:
        // the right page opened, or none at all.
        EXPECT_EQ(opened.empty() ? std::nullopt : std::optional{opened.front()}, c.destination);
        // The sheets close only when there is somewhere to go; a refused identifier leaves them
        // open. They are opened again at the start of each pass.
        EXPECT_EQ(app->showSettingsSheet(), !c.destination);
        EXPECT_EQ(app->showNowPlayingSheet(), !c.destination);
        // And over the bus, where these made-up ids name nothing in the library.
        opened.clear();
        const auto reply = call(QStringLiteral("Open"), {identifier});
        // An empty `error` marks a well-formed identifier. Called directly, it opens its page
        // without a look in the library, but over the bus the id must exist, so A1 or R1 gives
        // `entityNotFound`.
        EXPECT_EQ(reply.errorName(), c.error.isEmpty() ? errors::entityNotFound : c.error);
        EXPECT_TRUE(opened.empty());
    }
    EXPECT_EQ(reported, 2 * 3); // each undecodable identifier, directly and over the bus

    // Ids of the library open their pages over the bus; a song's album must be there too.
    const QString album = firstIdOf(Entity::Album);
    const auto track = store().reads().fetch<model::Track>(model::SorvelQuery::tracksFetchRequest(album)).front();
    // These ids exist, apart from A1: a real song paired with an album that is not in the library
    // is refused as a whole, and its page is not opened.
    const struct {
        QString identifier;
        std::optional<session::SpotlightDestination> destination;
    } stored[] = {
        {"album:" + album, session::SpotlightDestination{Kind::Album, album, std::nullopt}},
        {"track:" + *track.id + ":" + album, session::SpotlightDestination{Kind::Album, album, *track.id}},
        {"track:" + *track.id + ":A1", std::nullopt},
        {"artist:" + firstIdOf(Entity::Artist), session::SpotlightDestination{Kind::Artist, firstIdOf(Entity::Artist), std::nullopt}},
        {"playlist:" + firstIdOf(Entity::Playlist),
         session::SpotlightDestination{Kind::Playlist, firstIdOf(Entity::Playlist), std::nullopt}},
    };
    for (const auto& c : stored) {
        SCOPED_TRACE(c.identifier.toStdString());
        opened.clear();
        const auto reply = call(QStringLiteral("Open"), {c.identifier});
        if (c.destination) {
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
            EXPECT_EQ(opened.empty() ? std::nullopt : std::optional{opened.front()}, c.destination);
        } else {
            EXPECT_EQ(reply.errorName(), errors::entityNotFound);
            EXPECT_TRUE(opened.empty());
        }
    }
}

// A server that forgot the session (restarted, the token revoked): a verb that would play fails with "sign
// in again" and starts nothing, though the store still holds the library.
TEST_F(IntentsTest, PlayingFailsWhenTheServerNoLongerAcceptsTheSignIn)
{
    signIn();
    // Only the server changes. The app still has its session and the synced rows, so `firstIdOf`
    // below keeps working and the refusal has to come from asking the server.
    server->control(QStringLiteral("/__control/sessions/revoke"), {});
    const struct {
        const char* method;
        QVariantList arguments;
    } cases[] = {
        {"ShuffleAll", {}},
        {"ShuffleFavorites", {}},
        {"PlayAlbum", {firstIdOf(Entity::Album), false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        const auto reply = call(QString::fromLatin1(c.method), c.arguments);
        EXPECT_EQ(reply.errorName(), errors::signInRefused);
        EXPECT_NE(reply.errorMessage().indexOf(QStringLiteral("sign in again")), -1) << reply.errorMessage().toStdString();
    }
    EXPECT_TRUE(handedOver().isEmpty());
}

// A verb that starts playback answers once the song is heard; a stream that then fails makes it fail with
// the player's sentence (the verb prints it and ends with status 1), not report success.
TEST_F(IntentsTest, PlayingAnswersWhenHeardAndFailsWhenTheStreamFails)
{
    signIn();
    const QString albumId = firstIdOf(Entity::Album);
    // Matches the paths that deliver sound, such as /Audio/42/stream or /Items/42/File, but not
    // /Items/42. Other requests go on working, so the failure can come only from the stream.
    const QString stream = QStringLiteral("^/(Audio/[^/]+/(universal|stream)|Items/[^/]+/File)$");
    const struct {
        const char* name;
        QJsonObject fault;
        const char* method;
        QVariantList arguments;
    } cases[] = {
        {"the server fails the stream", {{"path", stream}, {"status", 500}, {"count", -1}}, "PlayAlbum", {albumId, false}},
        {"the stream is no audio",
         {{"path", stream}, {"status", 200}, {"body", QString(4096, QLatin1Char('x'))}, {"count", -1}},
         "ShuffleAll",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->control(QStringLiteral("/__control/fault"), c.fault);
        const auto reply = call(QString::fromLatin1(c.method), c.arguments);
        EXPECT_EQ(reply.errorName(), errors::playbackFailed);
        // The reply must carry the very sentence the player holds. Had the player recorded no
        // error, the right side would be empty and the comparison would fail.
        EXPECT_EQ(std::optional{reply.errorMessage()}, playback().error());
        EXPECT_TRUE(reply.errorMessage().endsWith(QLatin1Char('.'))) << reply.errorMessage().toStdString();
        // The fault and the player's error are both cleared, so that the next case cannot pass on
        // the error of the last one and the final call can succeed.
        server->control(QStringLiteral("/__control/clear-faults"));
        playback().clearError();
    }

    // The same album that failed above now plays, so an earlier failure does not stick.
    const auto reply = call(QStringLiteral("PlayAlbum"), {albumId, false});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_GT(playback().player().elapsedTime(), 0.0); // already heard when the answer came
}

TEST_F(IntentsTest, CallsBeforeTheSessionIsRestoredWaitForIt)
{
    signIn();
    QObject other;
    // The last argument makes this adaptor start out not ready, unlike the fixture's own, which
    // answers at once. Both work on the same app state, so what one plays is visible through
    // `handedOver`.
    auto* waiting = new IntentsAdaptor(&other, *app, false);
    const QString otherPath = path + QStringLiteral("/waiting");
    ASSERT_TRUE(QDBusConnection::sessionBus().registerObject(otherPath, &other, QDBusConnection::ExportAdaptors));
    auto message = QDBusMessage::createMethodCall(QDBusConnection::sessionBus().baseService(), otherPath,
                                                  IntentsAdaptor::interfaceName(), QStringLiteral("ShuffleAll"));
    // Sent without waiting, since no answer may come until `setReady` is called; `call` would wait
    // here in vain.
    QDBusPendingCallWatcher watcher{caller->asyncCall(message)};
    QSignalSpy finished{&watcher, &QDBusPendingCallWatcher::finished};
    // The call has arrived once a later call on the ready adaptor is answered (one connection keeps order).
    ASSERT_EQ(call(QStringLiteral("Suggest"), {QStringLiteral("album")}).type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(watcher.isFinished());
    // The call is held back before it does anything, not merely left unanswered: nothing has been
    // handed to the player yet.
    EXPECT_TRUE(handedOver().isEmpty());
    waiting->setReady();
    // As in `call`, the reply may already be in, and the spy would then wait for a signal that has
    // passed.
    if (!watcher.isFinished()) {
        ASSERT_TRUE(finished.wait(60000));
    }
    EXPECT_EQ(watcher.reply().type(), QDBusMessage::ReplyMessage) << watcher.reply().errorMessage().toStdString();
    EXPECT_FALSE(handedOver().isEmpty());
    // `TearDown` removes only the fixture's own path, so this one is taken off the bus before
    // `other` goes out of scope.
    QDBusConnection::sessionBus().unregisterObject(otherPath);
}
