// The desktop search index over a real store file: what it holds per kind, how it is queried, how
// rebuilds are brought together, and the search helper answering over the session bus from it alone.

#include "Sorvel/integration/SearchIndexer.h"
#include "Sorvel/integration/provider/SearchProvider.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/SearchIndex.h"
#include "Sorvel/model/Store.h"
#include "SorvelLog/tests/CapturedLog.h"

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <functional>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

using namespace sorvel;
namespace search = sorvel::model::search_index;

namespace {

class SearchIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        persistence = std::make_unique<model::PersistenceManager>(dir.filePath(QStringLiteral("store.sqlite")));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        store().upsertLibraries({{QStringLiteral("L1"), QStringLiteral("Music"), {}},
                                 {QStringLiteral("L2"), QStringLiteral("Other"), {}}},
                                now);
        store().upsertArtists(QStringLiteral("L1"),
                              {artist(QStringLiteral("R1"), QStringLiteral("Miles Ahead"), QStringLiteral("tagR1")),
                               artist(QStringLiteral("R2"), QStringLiteral("Lonely Artist"), {}),
                               artist(QStringLiteral("R3"), std::nullopt, {})},
                              now);
        model::AlbumUpsert blue = album(QStringLiteral("A1"), QStringLiteral("Blue"), QStringLiteral("Miles Ahead"));
        blue.isFavorite = true;
        blue.primaryImageTag = QStringLiteral("tagA1");
        blue.dateAdded = now;
        model::AlbumUpsert nameless = album(QStringLiteral("A2"), std::nullopt, QStringLiteral("Miles Ahead"));
        model::AlbumUpsert colon = album(QStringLiteral("bad:id"), QStringLiteral("Colon"), std::nullopt);
        model::AlbumUpsert green = album(QStringLiteral("A3"), QStringLiteral("Green Blues"), std::nullopt);
        store().upsertAlbums(QStringLiteral("L1"), {blue, nameless, colon, green}, now);

        model::TrackUpsert t1 = track(QStringLiteral("T1"), QStringLiteral("Loose"), std::nullopt);
        t1.indexNumber = 0;
        model::TrackUpsert t2 = track(QStringLiteral("T2"), QStringLiteral("So What"), QStringLiteral("A1"));
        t2.indexNumber = 3;
        t2.durationInSeconds = 215;
        t2.playCount = 7;
        t2.artistNames = {QStringLiteral("Miles Ahead"), QStringLiteral("Friend")};
        model::TrackUpsert t3 = track(QStringLiteral("T3"), std::nullopt, QStringLiteral("A3"));
        store().upsertTracks(QStringLiteral("L1"), {t1, t2, t3}, now);
        store().upsertTracks(QStringLiteral("L2"), {track(QStringLiteral("T9"), QStringLiteral("Elsewhere"), std::nullopt)}, now);
        store().setLibraryEnabled(QStringLiteral("L2"), false);
        store().replacePlaylist({QStringLiteral("P1"), std::nullopt, {}, {}, QStringLiteral("tagP1"), {}}, {}, now);
        store().replacePlaylist({QStringLiteral("P2"), QStringLiteral("Road \"Trip\" OR NEAR"), {}, {}, {}, {}}, {}, now);
    }

    static model::ArtistUpsert artist(QString id, std::optional<QString> name, std::optional<QString> tag)
    {
        model::ArtistUpsert a;
        a.id = std::move(id);
        a.name = std::move(name);
        a.primaryImageTag = std::move(tag);
        return a;
    }
    static model::AlbumUpsert album(QString id, std::optional<QString> name, std::optional<QString> albumArtist)
    {
        model::AlbumUpsert a;
        a.id = std::move(id);
        a.name = std::move(name);
        a.albumArtist = std::move(albumArtist);
        return a;
    }
    static model::TrackUpsert track(QString id, std::optional<QString> name, std::optional<QString> albumId)
    {
        model::TrackUpsert t;
        t.id = std::move(id);
        t.name = std::move(name);
        t.albumId = std::move(albumId);
        return t;
    }

    model::Store& store() { return persistence->store(); }
    SQLite::Database& db() { return store().database(); }
    search::RebuildResult rebuild(QStringList libraries = {QStringLiteral("L1")}) { return search::rebuild(db(), libraries); }
    QStringList allUids()
    {
        QStringList uids;
        SQLite::Statement s{db(), "SELECT uid FROM search_items ORDER BY pk"};
        while (s.executeStep())
            uids << QString::fromUtf8(s.getColumn(0).getText());
        return uids;
    }
    search::Item item(const QString& uid)
    {
        const auto found = search::items(db(), {uid});
        EXPECT_EQ(found.size(), 1u) << uid.toStdString();
        return found.empty() ? search::Item{} : found.front();
    }

    QTemporaryDir dir;
    std::unique_ptr<model::PersistenceManager> persistence;
};

} // namespace

TEST_F(SearchIndexTest, HoldsEachKindWithItsAttributes)
{
    const auto result = rebuild();
    EXPECT_EQ(result.skippedIds, QStringList{QStringLiteral("bad:id")});
    // Albums and artists without a name, artists without albums and the disabled library's track are left out.
    EXPECT_EQ(allUids(), (QStringList{QStringLiteral("album:A1"), QStringLiteral("album:A3"), QStringLiteral("artist:R1"),
                                      QStringLiteral("track:T1:"), QStringLiteral("track:T2:A1"), QStringLiteral("track:T3:A3"),
                                      QStringLiteral("playlist:P1"), QStringLiteral("playlist:P2")}));
    EXPECT_EQ(result.items, 8);

    const auto blue = item(QStringLiteral("album:A1"));
    EXPECT_EQ(blue.title, QStringLiteral("Blue"));
    EXPECT_EQ(blue.album, QStringLiteral("Blue"));
    EXPECT_EQ(blue.artist, QStringLiteral("Miles Ahead"));
    EXPECT_EQ(blue.description, QStringLiteral("Album"));
    EXPECT_EQ(blue.keywords, (QStringList{QStringLiteral("album"), QStringLiteral("music")}));
    EXPECT_EQ(blue.rankingHint, 10);
    EXPECT_EQ(blue.relatedUid, QStringLiteral("artist:R1"));
    EXPECT_EQ(blue.imageItemId, QStringLiteral("A1"));
    EXPECT_EQ(blue.imageTag, QStringLiteral("tagA1"));
    EXPECT_TRUE(blue.addedDate.has_value());
    EXPECT_EQ(item(QStringLiteral("album:A3")).rankingHint, 1);
    EXPECT_EQ(item(QStringLiteral("album:A3")).artist, std::nullopt);

    const auto artist = item(QStringLiteral("artist:R1"));
    EXPECT_EQ(artist.description, QStringLiteral("Artist"));
    EXPECT_EQ(artist.artist, QStringLiteral("Miles Ahead"));
    EXPECT_EQ(artist.album, std::nullopt);
    EXPECT_EQ(artist.rankingHint, std::nullopt);
    EXPECT_EQ(artist.keywords, (QStringList{QStringLiteral("artist"), QStringLiteral("music")}));

    const auto loose = item(QStringLiteral("track:T1:"));
    EXPECT_EQ(loose.album, QStringLiteral("Untitled album"));
    EXPECT_EQ(loose.artist, QStringLiteral("Unknown artist"));
    EXPECT_EQ(loose.relatedUid, std::nullopt);
    EXPECT_EQ(loose.imageItemId, std::nullopt);
    EXPECT_EQ(loose.trackNumber, std::nullopt);   // index number 0
    EXPECT_EQ(loose.description, std::nullopt);
    EXPECT_EQ(loose.keywords, (QStringList{QStringLiteral("song"), QStringLiteral("track"), QStringLiteral("music")}));
    const auto soWhat = item(QStringLiteral("track:T2:A1"));
    EXPECT_EQ(soWhat.artist, QStringLiteral("Miles Ahead, Friend"));
    EXPECT_EQ(soWhat.album, QStringLiteral("Blue"));
    EXPECT_EQ(soWhat.trackNumber, 3);
    EXPECT_EQ(soWhat.duration, 215);
    EXPECT_EQ(soWhat.playCount, 7);
    EXPECT_EQ(soWhat.relatedUid, QStringLiteral("album:A1"));
    EXPECT_EQ(soWhat.imageItemId, QStringLiteral("A1"));   // the album's artwork
    EXPECT_EQ(item(QStringLiteral("track:T3:A3")).title, QStringLiteral("Untitled"));

    const auto playlist = item(QStringLiteral("playlist:P1"));
    EXPECT_EQ(playlist.title, QStringLiteral("Untitled playlist"));
    EXPECT_EQ(playlist.description, QStringLiteral("Playlist"));
    EXPECT_EQ(playlist.imageTag, QStringLiteral("tagP1"));

    // No value holds a server address (the store keeps none for items; the client's is never read).
    SQLite::Statement texts{db(), "SELECT count(*) FROM search_items WHERE "
                                  "coalesce(title,'')||coalesce(description,'')||coalesce(album,'')||coalesce(artist,'')||"
                                  "coalesce(image_item_id,'')||coalesce(image_tag,'')||coalesce(related_uid,'') LIKE '%://%'"};
    ASSERT_TRUE(texts.executeStep());
    EXPECT_EQ(texts.getColumn(0).getInt(), 0);
}

TEST_F(SearchIndexTest, WithoutLibrariesOnlyPlaylistsAndAfterSignOutNothing)
{
    rebuild({});
    EXPECT_EQ(allUids(), (QStringList{QStringLiteral("playlist:P1"), QStringLiteral("playlist:P2")}));
    rebuild();
    EXPECT_EQ(allUids().size(), 8);
    persistence->deleteAll();
    EXPECT_TRUE(allUids().isEmpty());
    EXPECT_TRUE(search::query(db(), {QStringLiteral("blue")}).isEmpty());
}

TEST_F(SearchIndexTest, AnUnchangedStoreIsNotIndexedAgain)
{
    const QStringList l1{QStringLiteral("L1")};
    ASSERT_TRUE(search::rebuildIfChanged(db(), l1));
    EXPECT_FALSE(search::rebuildIfChanged(db(), l1));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // What the server sends again unchanged is no change.
    store().upsertAlbums(QStringLiteral("L1"), {album(QStringLiteral("A3"), QStringLiteral("Green Blues"), std::nullopt)}, now);
    EXPECT_FALSE(search::rebuildIfChanged(db(), l1));

    const struct {
        const char* what;
        std::function<void()> change;
        QStringList libraries;
    } cases[] = {
        {"an album the server renamed",
         [&] { store().upsertAlbums(QStringLiteral("L1"), {album(QStringLiteral("A3"), QStringLiteral("Green"), std::nullopt)}, now); },
         l1},
        {"a local favourite", [&] { store().setFavorite(model::Entity::Track, QStringLiteral("T3"), true, now); }, l1},
        {"a renamed playlist",
         [&] { store().replacePlaylist({QStringLiteral("P1"), QStringLiteral("Named"), {}, {}, QStringLiteral("tagP1"), {}}, {}, now); },
         l1},
        {"another library enabled", [] {}, {QStringLiteral("L1"), QStringLiteral("L2")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_TRUE(search::rebuildIfChanged(db(), c.libraries));
        EXPECT_FALSE(search::rebuildIfChanged(db(), c.libraries));
    }
    EXPECT_EQ(item(QStringLiteral("album:A3")).title, QStringLiteral("Green"));
    EXPECT_EQ(item(QStringLiteral("playlist:P1")).title, QStringLiteral("Named"));

    // After sign-out the next sync's index is built again, whatever it holds.
    persistence->deleteAll();
    EXPECT_TRUE(search::rebuildIfChanged(db(), l1));
}

TEST_F(SearchIndexTest, TermsArePrefixesAllRequiredFavouritesFirst)
{
    rebuild();
    struct Case {
        QStringList terms;
        QStringList uids;
    };
    const Case cases[] = {
        {{QStringLiteral("BLUE"), QStringLiteral("gre")}, {QStringLiteral("album:A3"), QStringLiteral("track:T3:A3")}},
        {{QStringLiteral("so"), QStringLiteral("what")}, {QStringLiteral("track:T2:A1")}},
        {{QStringLiteral("m\u00edles"), QStringLiteral("so")}, {QStringLiteral("track:T2:A1")}},
        {{QStringLiteral("b")}, {}},                       // under two characters
        {{QStringLiteral(" "), QStringLiteral("x")}, {}},
        {{QStringLiteral("\"trip\"")}, {QStringLiteral("playlist:P2")}},   // quotes are no syntax
        {{QStringLiteral("trip")}, {QStringLiteral("playlist:P2")}},
        {{QStringLiteral("OR"), QStringLiteral("NEAR(")}, {QStringLiteral("playlist:P2")}},
        {{QStringLiteral("*green")}, {QStringLiteral("album:A3"), QStringLiteral("track:T3:A3")}},
        {{QString(search::kMaxQueryLength + 1, QLatin1Char('b'))}, {}},
    };
    // Blue is a favourite: it comes before Green Blues and the songs on both.
    const QStringList blu = search::query(db(), {QStringLiteral("blu")});
    ASSERT_EQ(blu.size(), 4);
    EXPECT_EQ(blu[0], QStringLiteral("album:A1"));
    EXPECT_EQ(QSet<QString>(blu.begin() + 1, blu.end()),
              (QSet<QString>{QStringLiteral("album:A3"), QStringLiteral("track:T2:A1"), QStringLiteral("track:T3:A3")}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.terms.join(QLatin1Char('|')).left(40).toStdString());
        QStringList found;
        EXPECT_NO_THROW(found = search::query(db(), c.terms));
        EXPECT_EQ(QSet<QString>(found.begin(), found.end()), QSet<QString>(c.uids.begin(), c.uids.end()));
        EXPECT_EQ(found.size(), c.uids.size());
    }
    std::vector<model::AlbumUpsert> many;
    for (int i = 0; i < 80; ++i)
        many.push_back(album(QStringLiteral("M%1").arg(i), QStringLiteral("Mix %1").arg(i), std::nullopt));
    store().upsertAlbums(QStringLiteral("L1"), many, QDateTime::currentDateTimeUtc());
    rebuild();
    EXPECT_EQ(search::query(db(), {QStringLiteral("mix")}).size(), search::kMaxResults);
}

TEST_F(SearchIndexTest, RequestsComeTogetherIntoOneRebuild)
{
    integration::SearchIndexer indexer{*persistence};
    QSignalSpy done{&indexer, &integration::SearchIndexer::reindexed};
    sorvel::testing::CapturedLog captured{spdlog::level::info};
    indexer.reindex();
    indexer.reindex();
    std::thread{[&] { indexer.reindex(); }}.join();   // the sync asks from its own thread
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(done.at(0).at(0).toLongLong(), 8);
    EXPECT_FALSE(indexer.isPending());
    EXPECT_EQ(captured.linesStartingWith("SpotlightIndexer", "reindex() called").size(), 1u);
    EXPECT_EQ(captured.linesStartingWith("SpotlightIndexer", "an id that cannot stand").size(), 1u);

    // A request while a rebuild runs gives one more after it; sign-out drops what is pending.
    indexer.reindexNow();
    indexer.reindex();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_TRUE(indexer.isPending());
    indexer.reset();
    EXPECT_FALSE(indexer.isPending());
    EXPECT_EQ(captured.linesStartingWith("SpotlightIndexer", "reset() called").size(), 1u);
}

namespace {

/// Stands in for the running Sorvel: records what it is asked to open and raise.
class FakeApp : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "dev.vanto.Sorvel.Intents1")
public:
    QStringList opened;
public slots:
    void Open(const QString& identifier)
    {
        opened << identifier;
        emit openedChanged();
    }
signals:
    void openedChanged();
};

class SearchProviderTest : public SearchIndexTest {
protected:
    void SetUp() override
    {
        SearchIndexTest::SetUp();
        qDBusRegisterMetaType<QList<QVariantMap>>();
        qDBusRegisterMetaType<integration::RemoteMatch>();
        qDBusRegisterMetaType<integration::RemoteMatches>();
        rebuild();
        const QString suffix = QUuid::createUuid().toString(QUuid::Id128);
        providerName = QStringLiteral("dev.vanto.Sorvel.tests.SearchProvider") + suffix;
        appName = QStringLiteral("dev.vanto.Sorvel.tests.App") + suffix;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SORVEL_STORE_PATH"), persistence->path());
        environment.insert(QStringLiteral("SORVEL_SEARCH_PROVIDER_BUS_NAME"), providerName);
        environment.insert(QStringLiteral("SORVEL_BUS_NAME"), appName);
        environment.insert(QStringLiteral("SORVEL_EXECUTABLE"), QStringLiteral("/bin/false"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        provider.setProcessEnvironment(environment);
        provider.setProcessChannelMode(QProcess::ForwardedChannels);
        QDBusServiceWatcher watcher{providerName, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForRegistration};
        QSignalSpy registered{&watcher, &QDBusServiceWatcher::serviceRegistered};
        provider.start(QStringLiteral(SORVEL_SEARCH_PROVIDER));
        ASSERT_TRUE(provider.waitForStarted());
        if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(providerName))
            ASSERT_TRUE(registered.wait(20000));
    }

    void TearDown() override
    {
        provider.kill();
        provider.waitForFinished();
        SearchIndexTest::TearDown();
    }

    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments)
    {
        auto message = QDBusMessage::createMethodCall(providerName, integration::SearchProvider::objectPath(), interface, method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 20000);
    }
    QDBusMessage gnome(const QString& method, const QVariantList& arguments)
    {
        return call(QStringLiteral("org.gnome.Shell.SearchProvider2"), method, arguments);
    }

    QProcess provider;
    QString providerName;
    QString appName;
};

} // namespace

TEST_F(SearchProviderTest, AnswersGnomeShellFromTheIndexWhileSorvelIsNotRunning)
{
    const auto initial = gnome(QStringLiteral("GetInitialResultSet"), {QStringList{QStringLiteral("blu")}});
    ASSERT_EQ(initial.type(), QDBusMessage::ReplyMessage) << initial.errorMessage().toStdString();
    const QStringList uids = initial.arguments().value(0).toStringList();
    EXPECT_EQ(uids, search::query(db(), {QStringLiteral("blu")}));
    EXPECT_EQ(uids.size(), 4);
    const auto narrower = gnome(QStringLiteral("GetSubsearchResultSet"), {uids, QStringList{QStringLiteral("green"), QStringLiteral("blues")}});
    const QStringList narrowed = narrower.arguments().value(0).toStringList();
    EXPECT_EQ(QSet<QString>(narrowed.begin(), narrowed.end()),
              (QSet<QString>{QStringLiteral("album:A3"), QStringLiteral("track:T3:A3")}));

    // An artwork file in the image cache is the icon; without one, the app's icon.
    const QString artwork = dir.filePath(QStringLiteral("data/Sorvel/Images/music.example.org/Primary/A1"));
    QDir{}.mkpath(QFileInfo{artwork}.path());
    QFile file{artwork};
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
    file.close();
    const auto metas = gnome(QStringLiteral("GetResultMetas"), {QStringList{QStringLiteral("track:T2:A1"), QStringLiteral("album:A3"),
                                                                            QStringLiteral("album:gone")}});
    ASSERT_EQ(metas.type(), QDBusMessage::ReplyMessage) << metas.errorMessage().toStdString();
    EXPECT_EQ(metas.signature(), QStringLiteral("aa{sv}"));
    QList<QVariantMap> list;
    metas.arguments().value(0).value<QDBusArgument>() >> list;
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].value(QStringLiteral("id")).toString(), QStringLiteral("track:T2:A1"));
    EXPECT_EQ(list[0].value(QStringLiteral("name")).toString(), QStringLiteral("So What"));
    EXPECT_EQ(list[0].value(QStringLiteral("description")).toString(), QStringLiteral("Miles Ahead, Friend \u2014 Blue"));
    EXPECT_EQ(list[0].value(QStringLiteral("gicon")).toString(), QFileInfo{artwork}.absoluteFilePath());
    EXPECT_EQ(list[1].value(QStringLiteral("gicon")).toString(), QStringLiteral("dev.vanto.Sorvel"));

    const auto krunner = call(QStringLiteral("org.kde.krunner1"), QStringLiteral("Match"), {QStringLiteral("green blu")});
    ASSERT_EQ(krunner.type(), QDBusMessage::ReplyMessage) << krunner.errorMessage().toStdString();
    EXPECT_EQ(krunner.signature(), QStringLiteral("a(sssida{sv})"));
    integration::RemoteMatches matches;
    krunner.arguments().value(0).value<QDBusArgument>() >> matches;
    ASSERT_EQ(matches.size(), 2);
    const auto green = std::find_if(matches.begin(), matches.end(), [](const auto& m) { return m.id == QStringLiteral("album:A3"); });
    ASSERT_NE(green, matches.end());
    EXPECT_EQ(green->text, QStringLiteral("Green Blues"));
    EXPECT_EQ(green->properties.value(QStringLiteral("subtext")).toString(), QStringLiteral("Album"));
    EXPECT_GT(matches[0].relevance, matches[1].relevance);
    EXPECT_EQ(call(QStringLiteral("org.kde.krunner1"), QStringLiteral("Actions"), {}).signature(), QStringLiteral("a(sss)"));
}

TEST_F(SearchProviderTest, ActivatingAResultOpensItInSorvel)
{
    FakeApp app;
    ASSERT_TRUE(QDBusConnection::sessionBus().registerObject(QStringLiteral("/dev/vanto/Sorvel"), &app,
                                                             QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService(appName));
    QSignalSpy opened{&app, &FakeApp::openedChanged};
    ASSERT_EQ(gnome(QStringLiteral("ActivateResult"), {QStringLiteral("album:A1"), QStringList{QStringLiteral("blu")}, 0u}).type(),
              QDBusMessage::ReplyMessage);
    ASSERT_TRUE(opened.wait(20000));
    ASSERT_EQ(call(QStringLiteral("org.kde.krunner1"), QStringLiteral("Run"), {QStringLiteral("track:T2:A1"), QString{}}).type(),
              QDBusMessage::ReplyMessage);
    if (app.opened.size() < 2)
        ASSERT_TRUE(opened.wait(20000));
    EXPECT_EQ(app.opened, (QStringList{QStringLiteral("album:A1"), QStringLiteral("track:T2:A1")}));
    QDBusConnection::sessionBus().unregisterService(appName);
    QDBusConnection::sessionBus().unregisterObject(QStringLiteral("/dev/vanto/Sorvel"));
}

TEST_F(SearchProviderTest, EndsWhenIdle)
{
    provider.kill();
    provider.waitForFinished();
    QProcessEnvironment environment = provider.processEnvironment();
    environment.insert(QStringLiteral("SORVEL_SEARCH_PROVIDER_IDLE_MS"), QStringLiteral("200"));
    provider.setProcessEnvironment(environment);
    provider.start(QStringLiteral(SORVEL_SEARCH_PROVIDER));
    ASSERT_TRUE(provider.waitForFinished(20000));
    EXPECT_EQ(provider.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(provider.exitCode(), 0);
}

#include "SearchIndexTests.moc"
