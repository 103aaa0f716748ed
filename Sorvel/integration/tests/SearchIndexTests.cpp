// The desktop search index over a real store file: what it holds per kind, how it is queried, how
// rebuilds are brought together, and the search helper answering over the session bus from it alone.

#include "Sorvel/integration/SearchIndexer.h"
#include "Sorvel/integration/provider/SearchProvider.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/SearchIndex.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/model/WriteTurns.h"
#include "testing/CapturedLog.h"

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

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

// Builds a small music store in a temporary file and checks the index derived from it. SetUp fills
// two libraries and two playlists, and the tests then rebuild, change the store, rebuild again and
// compare. The fixture reads through one connection, while some tests open further ones to the
// same file so that rebuilds and other writers meet. expectConsistent checks the index against its
// own rows, and expectAsBuiltAfresh checks those rows against a rebuild from nothing. A derived
// fixture starts the search helper as a process of its own on the same file and talks to it over
// D-Bus.
class SearchIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store is a real file because tests open further connections to it, and the helper
        // process gets its path.
        persistence = std::make_unique<model::PersistenceManager>(dir.filePath(QStringLiteral("store.sqlite")));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        store().syncWrites().upsertLibraries(
            {{QStringLiteral("L1"), QStringLiteral("Music"), {}}, {QStringLiteral("L2"), QStringLiteral("Other"), {}}}, now);
        // R1 carries the name that albums give as their album artist, R2 has no album, and R3 has
        // no name. Just R1 ends up in the index.
        store().syncWrites().upsertArtists(QStringLiteral("L1"),
                                           {artist(QStringLiteral("R1"), QStringLiteral("Miles Ahead"), QStringLiteral("tagR1")),
                                            artist(QStringLiteral("R2"), QStringLiteral("Lonely Artist"), {}),
                                            artist(QStringLiteral("R3"), std::nullopt, {})},
                                           now);
        // A1 is the favourite, which gives it the higher ranking hint and the first place among
        // the results for "blu".
        model::AlbumUpsert blue = album(QStringLiteral("A1"), QStringLiteral("Blue"), QStringLiteral("Miles Ahead"));
        blue.isFavorite = true;
        blue.primaryImageTag = QStringLiteral("tagA1");
        blue.dateAdded = now;
        model::AlbumUpsert nameless = album(QStringLiteral("A2"), std::nullopt, QStringLiteral("Miles Ahead"));
        // A uid joins its parts with colons, as in track:T2:A1, so an id with a colon of its own
        // cannot be part of one. The rebuild reports it in skippedIds instead of indexing it.
        model::AlbumUpsert colon = album(QStringLiteral("bad:id"), QStringLiteral("Colon"), std::nullopt);
        model::AlbumUpsert green = album(QStringLiteral("A3"), QStringLiteral("Green Blues"), std::nullopt);
        store().syncWrites().upsertAlbums(QStringLiteral("L1"), {blue, nameless, colon, green}, now);

        // T1 has no album, so its uid ends with an empty album part: "track:T1:". Its index number
        // 0 is to come out as no track number at all.
        model::TrackUpsert t1 = track(QStringLiteral("T1"), QStringLiteral("Loose"), std::nullopt);
        t1.indexNumber = 0;
        model::TrackUpsert t2 = track(QStringLiteral("T2"), QStringLiteral("So What"), QStringLiteral("A1"));
        t2.indexNumber = 3;
        t2.durationInSeconds = 215;
        t2.playCount = 7;
        t2.artistNames = {QStringLiteral("Miles Ahead"), QStringLiteral("Friend")};
        // T3 has no name, yet it is indexed under a placeholder title and is found through its
        // album's name, Green Blues.
        model::TrackUpsert t3 = track(QStringLiteral("T3"), std::nullopt, QStringLiteral("A3"));
        store().syncWrites().upsertTracks(QStringLiteral("L1"), {t1, t2, t3}, now);
        // T9 belongs to L2, which is outside the list that rebuild passes by default. Tests later
        // write to T9 when they need a write that leaves the indexed rows alone.
        store().syncWrites().upsertTracks(QStringLiteral("L2"),
                                          {track(QStringLiteral("T9"), QStringLiteral("Elsewhere"), std::nullopt)}, now);
        store().localEdits().setLibraryEnabled(QStringLiteral("L2"), false);
        store().syncWrites().replacePlaylist({QStringLiteral("P1"), std::nullopt, {}, {}, QStringLiteral("tagP1"), {}}, {}, now);
        // The name holds quotes and the words OR and NEAR, which the full-text query language
        // would read as syntax if terms reached it raw.
        store().syncWrites().replacePlaylist({QStringLiteral("P2"), QStringLiteral("Road \"Trip\" OR NEAR"), {}, {}, {}, {}}, {}, now);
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
    // The libraries to index are passed in by the caller. The default is L1 alone, in line with L2
    // being turned off in SetUp.
    search::RebuildResult rebuild(QStringList libraries = {QStringLiteral("L1")}) { return search::rebuild(db(), libraries); }
    QStringList allUids()
    {
        QStringList uids;
        // Ordering by pk shows the order in which the rows were first written, which the test of
        // the kinds relies on.
        SQLite::Statement s{db(), "SELECT uid FROM search_items ORDER BY pk"};
        while (s.executeStep())
            uids << QString::fromUtf8(s.getColumn(0).getText());
        return uids;
    }
    /// Every item the index holds, as text, by uid.
    QStringList describedItems()
    {
        // Sorted by uid, because an index updated step by step can hold its rows under other keys
        // than one built in a single run, and that difference must not count.
        QStringList uids = allUids();
        uids.sort();
        QStringList described;
        for (const search::Item& i : search::items(db(), uids)) {
            // An absent value becomes "-", so it stays distinct from an empty string when two
            // descriptions are compared.
            const auto t = [](const std::optional<QString>& v) { return v.value_or(QStringLiteral("-")); };
            const auto n = [](const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("-"); };
            described << QStringList{i.uid,
                                     i.kind,
                                     i.itemId,
                                     i.title,
                                     t(i.description),
                                     t(i.artist),
                                     t(i.album),
                                     n(i.rankingHint),
                                     n(i.duration),
                                     n(i.playCount),
                                     n(i.trackNumber),
                                     n(i.addedDate),
                                     t(i.relatedUid),
                                     t(i.imageItemId),
                                     t(i.imageTag),
                                     i.keywords.join(QLatin1Char(','))}
                             .join(QLatin1Char('|'));
        }
        return described;
    }
    qint64 number(const char* sql) { return db().execAndGet(sql).getInt64(); }

    /// One row per uid, and a full-text index that is exactly the one made afresh from the rows would be:
    /// the same terms at the same places, the same sizes and totals (an entry taken out with other texts
    /// than it was made from, or never taken out, shows here; the index's own check does not compare
    /// it with its content).
    void expectConsistent()
    {
        // A uid held twice would give 2 - 1 = 1 here instead of 0.
        EXPECT_EQ(number("SELECT count(*) - count(DISTINCT uid) FROM search_items"), 0);
        // Inserting into the column named after the table is how FTS5 takes commands. This adds no
        // row, and it fails with an error when the index structure is damaged.
        EXPECT_NO_THROW(db().exec("INSERT INTO search_index (search_index) VALUES ('integrity-check')"));
        // The comparison table has the rows' pk as its rowid, so that places line up with those of
        // the held index. Its columns and tokenizer have to stay the same as the real index's, or
        // the terms differ without any fault in the rebuild. The 'instance' vocabulary gives one
        // row per occurrence of a term, and its tables name a schema because they lie in temp
        // while one of them reads from main.
        db().exec("CREATE VIRTUAL TABLE temp.fresh USING fts5(title, artist, album, keywords, "
                  "tokenize = 'unicode61 remove_diacritics 2');"
                  "INSERT INTO temp.fresh (rowid, title, artist, album, keywords) "
                  "SELECT pk, title, artist, album, keywords FROM search_items;"
                  "CREATE VIRTUAL TABLE temp.held_terms USING fts5vocab(main, search_index, 'instance');"
                  "CREATE VIRTUAL TABLE temp.fresh_terms USING fts5vocab(temp, fresh, 'instance');");
        // EXCEPT works one way at a time. This direction finds terms left behind by old texts, and
        // the next one finds terms that were not entered.
        EXPECT_EQ(number("SELECT count(*) FROM (SELECT * FROM temp.held_terms EXCEPT SELECT * FROM temp.fresh_terms)"), 0);
        EXPECT_EQ(number("SELECT count(*) FROM (SELECT * FROM temp.fresh_terms EXCEPT SELECT * FROM temp.held_terms)"), 0);
        EXPECT_EQ(number("SELECT count(*) FROM (SELECT id, sz FROM main.search_index_docsize "
                         "EXCEPT SELECT id, sz FROM temp.fresh_docsize)"),
                  0);
        // The sizes above were compared one way. With equal counts as well, no row can lack its
        // size entry.
        EXPECT_EQ(number("SELECT count(*) FROM search_index_docsize"), number("SELECT count(*) FROM search_items"));
        // IS yields 0 or 1 even when one of the blocks is absent, where = would yield NULL.
        EXPECT_EQ(number("SELECT (SELECT block FROM main.search_index_data WHERE id = 1) "
                         "IS (SELECT block FROM temp.fresh_data WHERE id = 1)"),
                  1); // row and term totals
        // The temp tables live as long as the connection, so without the drop the next call on it
        // would fail on names already taken.
        db().exec("DROP TABLE temp.held_terms; DROP TABLE temp.fresh_terms; DROP TABLE temp.fresh;");
    }

    /// What the index holds is what a rebuild into an empty index makes of the store.
    void expectAsBuiltAfresh(const QStringList& libraries = {QStringLiteral("L1")})
    {
        // This has to come first, since the lines below replace the index that is to be checked.
        expectConsistent();
        const QStringList held = describedItems();
        // The rows and the full-text index are emptied by separate commands; 'delete-all' clears
        // the terms without needing the old texts. The caller goes on afterwards with the newly
        // built index, not with the one it passed in.
        db().exec("DELETE FROM search_items; INSERT INTO search_index (search_index) VALUES ('delete-all');");
        // A plain rebuild, as rebuildIfChanged could find the store unchanged and leave the
        // emptied index empty.
        rebuild(libraries);
        EXPECT_EQ(held, describedItems());
    }

    search::Item item(const QString& uid)
    {
        const auto found = search::items(db(), {uid});
        // A missing uid is recorded as a failure and an empty item is returned, so the caller's
        // comparisons still run instead of reading past the end of an empty list.
        EXPECT_EQ(found.size(), 1u) << uid.toStdString();
        return found.empty() ? search::Item{} : found.front();
    }

    // Members are destroyed in reverse order, so the store is closed before the directory with its
    // file is removed.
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
    // Two albums, one artist, three tracks and two playlists.
    EXPECT_EQ(result.items, 8);

    const auto blue = item(QStringLiteral("album:A1"));
    EXPECT_EQ(blue.title, QStringLiteral("Blue"));
    // An album names itself as its album, and an artist further down names itself as its artist.
    // An artist has no album.
    EXPECT_EQ(blue.album, QStringLiteral("Blue"));
    EXPECT_EQ(blue.artist, QStringLiteral("Miles Ahead"));
    EXPECT_EQ(blue.description, QStringLiteral("Album"));
    EXPECT_EQ(blue.keywords, (QStringList{QStringLiteral("album"), QStringLiteral("music")}));
    // A favourite album gets 10 where the plain one below gets 1. The artist gets no hint.
    EXPECT_EQ(blue.rankingHint, 10);
    // The album was stored with just the name "Miles Ahead", so this link comes from matching that
    // name with the artist R1.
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
    // A track without album or artist gets placeholder texts for display, while the link and the
    // artwork stay absent, as there is nothing they could point to.
    EXPECT_EQ(loose.album, QStringLiteral("Untitled album"));
    EXPECT_EQ(loose.artist, QStringLiteral("Unknown artist"));
    EXPECT_EQ(loose.relatedUid, std::nullopt);
    EXPECT_EQ(loose.imageItemId, std::nullopt);
    EXPECT_EQ(loose.trackNumber, std::nullopt); // index number 0
    EXPECT_EQ(loose.description, std::nullopt);
    EXPECT_EQ(loose.keywords, (QStringList{QStringLiteral("song"), QStringLiteral("track"), QStringLiteral("music")}));
    const auto soWhat = item(QStringLiteral("track:T2:A1"));
    EXPECT_EQ(soWhat.artist, QStringLiteral("Miles Ahead, Friend"));
    EXPECT_EQ(soWhat.album, QStringLiteral("Blue"));
    EXPECT_EQ(soWhat.trackNumber, 3);
    EXPECT_EQ(soWhat.duration, 215);
    EXPECT_EQ(soWhat.playCount, 7);
    EXPECT_EQ(soWhat.relatedUid, QStringLiteral("album:A1"));
    EXPECT_EQ(soWhat.imageItemId, QStringLiteral("A1")); // the album's artwork
    EXPECT_EQ(item(QStringLiteral("track:T3:A3")).title, QStringLiteral("Untitled"));

    const auto playlist = item(QStringLiteral("playlist:P1"));
    EXPECT_EQ(playlist.title, QStringLiteral("Untitled playlist"));
    EXPECT_EQ(playlist.description, QStringLiteral("Playlist"));
    EXPECT_EQ(playlist.imageTag, QStringLiteral("tagP1"));

    // No value holds a server address (the store keeps none for items; the client's is never read).
    SQLite::Statement texts{db(), "SELECT count(*) FROM search_items WHERE "
                                  "coalesce(title,'')||coalesce(description,'')||coalesce(album,'')||coalesce(artist,'')||"
                                  "coalesce(image_item_id,'')||coalesce(image_tag,'')||coalesce(related_uid,'') LIKE '%://%'"};
    // The coalesce calls matter: a single NULL would make the whole concatenation NULL, and the
    // row would slip past the LIKE uncounted.
    ASSERT_TRUE(texts.executeStep());
    EXPECT_EQ(texts.getColumn(0).getInt(), 0);
}

TEST_F(SearchIndexTest, WithoutLibrariesOnlyPlaylistsAndAfterSignOutNothing)
{
    // An empty list means no libraries, not all of them. Playlists are stored without a library
    // and so remain.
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
    // An empty result means that nothing was rebuilt. The first run has no fingerprint to compare
    // with and therefore builds.
    ASSERT_TRUE(search::rebuildIfChanged(db(), l1));
    EXPECT_FALSE(search::rebuildIfChanged(db(), l1));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // What the server sends again unchanged is no change.
    store().syncWrites().upsertAlbums(QStringLiteral("L1"), {album(QStringLiteral("A3"), QStringLiteral("Green Blues"), std::nullopt)},
                                      now);
    // The album was written again with a later time but the same values, so the time of a sync
    // alone does not count as a change.
    EXPECT_FALSE(search::rebuildIfChanged(db(), l1));

    const struct {
        const char* what;
        std::function<void()> change;
        QStringList libraries;
    } cases[] = {
        {"an album the server renamed",
         [&] {
             store().syncWrites().upsertAlbums(QStringLiteral("L1"),
                                               {album(QStringLiteral("A3"), QStringLiteral("Green"), std::nullopt)}, now);
         },
         l1},
        {"a local favourite", [&] { store().localEdits().setFavorite(model::Entity::Track, QStringLiteral("T3"), true, now); }, l1},
        {"a renamed playlist",
         [&] {
             store().syncWrites().replacePlaylist({QStringLiteral("P1"), QStringLiteral("Named"), {}, {}, QStringLiteral("tagP1"), {}},
                                                  {}, now);
         },
         l1},
        {"another library enabled", [] {}, {QStringLiteral("L1"), QStringLiteral("L2")}},
    };
    // The cases build on one another in this order. The first call must see the change and the
    // second must find it recorded. The last case leaves the store alone and passes another
    // library list, so the list itself has to be part of the comparison.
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
        {{QStringLiteral("b")}, {}}, // under two characters
        {{QStringLiteral(" "), QStringLiteral("x")}, {}},
        {{QStringLiteral("\"trip\"")}, {QStringLiteral("playlist:P2")}}, // quotes are no syntax
        {{QStringLiteral("trip")}, {QStringLiteral("playlist:P2")}},
        {{QStringLiteral("OR"), QStringLiteral("NEAR(")}, {QStringLiteral("playlist:P2")}},
        {{QStringLiteral("*green")}, {QStringLiteral("album:A3"), QStringLiteral("track:T3:A3")}},
        {{QString(search::kMaxQueryLength + 1, QLatin1Char('b'))}, {}},
    };
    // Blue is a favourite: it comes before Green Blues and the songs on both.
    const QStringList blu = search::query(db(), {QStringLiteral("blu")});
    // Stops the test here if the size is wrong, because the lines below index into the list. The
    // four are Blue, Green Blues and one track on each.
    ASSERT_EQ(blu.size(), 4);
    EXPECT_EQ(blu[0], QStringLiteral("album:A1"));
    // Just the first place is fixed; the order of the other three is left open, hence the set.
    EXPECT_EQ(QSet<QString>(blu.begin() + 1, blu.end()),
              (QSet<QString>{QStringLiteral("album:A3"), QStringLiteral("track:T2:A1"), QStringLiteral("track:T3:A3")}));
    for (const auto& c : cases) {
        // Cut to 40 characters, or the case with the overlong term would fill the failure message.
        SCOPED_TRACE(c.terms.join(QLatin1Char('|')).left(40).toStdString());
        QStringList found;
        // A term passed on unquoted, such as NEAR( or *green, would be a syntax error in the
        // full-text query and show here as an exception.
        EXPECT_NO_THROW(found = search::query(db(), c.terms));
        EXPECT_EQ(QSet<QString>(found.begin(), found.end()), QSet<QString>(c.uids.begin(), c.uids.end()));
        // Comparing sets hides duplicates, so the number of results is checked as well.
        EXPECT_EQ(found.size(), c.uids.size());
    }
    // 80 albums that match the same term are more than a query may return, so the size below is
    // the limit itself.
    std::vector<model::AlbumUpsert> many;
    for (int i = 0; i < 80; ++i)
        many.push_back(album(QStringLiteral("M%1").arg(i), QStringLiteral("Mix %1").arg(i), std::nullopt));
    store().syncWrites().upsertAlbums(QStringLiteral("L1"), many, QDateTime::currentDateTimeUtc());
    rebuild();
    EXPECT_EQ(search::query(db(), {QStringLiteral("mix")}).size(), search::kMaxResults);
}

TEST_F(SearchIndexTest, OtherWritersGoOnBetweenTheTransactionsOfARebuildAndFindTheIndexWhole)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<model::TrackUpsert> more;
    // Together with the 8 items from SetUp this makes 68 in the index.
    for (int i = 0; i < 60; ++i)
        more.push_back(track(QStringLiteral("X%1").arg(i), QStringLiteral("Extra %1").arg(i), QStringLiteral("A1")));
    store().syncWrites().upsertTracks(QStringLiteral("L1"), more, now);
    const QStringList l1{QStringLiteral("L1")};
    ASSERT_TRUE(search::rebuildIfChanged(db(), l1));
    // Texts change (a renamed album, on its tracks too) and values only (a favourite).
    store().syncWrites().upsertAlbums(QStringLiteral("L1"),
                                      {album(QStringLiteral("A1"), QStringLiteral("Blue Train"), QStringLiteral("Miles Ahead"))}, now);
    store().localEdits().setFavorite(model::Entity::Track, QStringLiteral("X5"), true, now);

    // The window's favourite toggle and a play being recorded, on a connection that does not wait.
    auto window = persistence->openConnection();
    // With no waiting time, a write fails at once if the rebuild still holds the lock when it
    // calls the function between its transactions.
    window->database().setBusyTimeout(0);
    auto worker = persistence->openConnection();
    int commits = 0;
    search::RebuildOptions options;
    options.rowsPerTransaction = 10;
    options.betweenTransactions = [&] {
        SCOPED_TRACE(commits);
        ++commits;
        // The value alternates, true on odd calls and false on even ones, so each call makes a
        // real change. T9 is outside the rebuilt library.
        EXPECT_NO_THROW(window->localEdits().setFavorite(model::Entity::Track, QStringLiteral("T9"), commits % 2 == 1, now));
        // T2 is inside the rebuilt library, so these plays change the store under the running
        // rebuild and have to be picked up later.
        EXPECT_NO_THROW(
            EXPECT_TRUE(window->localEdits().recordPlay(QStringLiteral("T2"), model::PlaybackHistory::Kind::None, {}, now)));
        // Runs on the fixture's own connection and so sees what the rebuild has committed so far.
        expectConsistent();
        // Each item is found once, with its old texts or its new ones.
        EXPECT_EQ(search::query(db(), {QStringLiteral("so"), QStringLiteral("what")}), QStringList{QStringLiteral("track:T2:A1")});
        EXPECT_TRUE(search::query(db(), {QStringLiteral("blue")}).contains(QStringLiteral("album:A1")));
        // The count stays the same at each step, so a changed item is replaced within one
        // transaction and is at no point missing or held twice.
        EXPECT_EQ(number("SELECT count(*) FROM search_items"), 68);
    };
    const auto rebuilt = search::rebuildIfChanged(worker->database(), l1, options);
    ASSERT_TRUE(rebuilt);
    EXPECT_GE(commits, 8);
    // The function runs between transactions and not after the last one, hence one more
    // transaction than calls.
    EXPECT_EQ(rebuilt->transactions, commits + 1);
    EXPECT_EQ(rebuilt->items, 68);
    EXPECT_EQ(rebuilt->written, 62); // the album, its 61 tracks (one a favourite now); the rest as they were
    EXPECT_EQ(rebuilt->removed, 0);
    EXPECT_EQ(item(QStringLiteral("track:X7:A1")).album, QStringLiteral("Blue Train"));
    // All 60 extra tracks match, "extra" by title and "train" by the new album name, so the limit
    // cuts the list.
    EXPECT_EQ(search::query(db(), {QStringLiteral("extra"), QStringLiteral("train")}).size(), search::kMaxResults);

    // The writes made meanwhile are indexed by the next run, which then is the last.
    const auto again = search::rebuildIfChanged(worker->database(), l1);
    ASSERT_TRUE(again);
    // T2 starts with 7 plays, and each call between transactions recorded one more.
    EXPECT_EQ(item(QStringLiteral("track:T2:A1")).playCount, 7 + commits);
    EXPECT_FALSE(search::rebuildIfChanged(worker->database(), l1));
    worker.reset();
    window.reset();
    expectAsBuiltAfresh();
}

// A writer that finds a transaction of the rebuild holding the lock waits for it, however short its own
// timeout (none here), and goes before the rebuild's next transaction: it never fails with "database
// is locked", however long the rebuild runs.
TEST_F(SearchIndexTest, AWriterWaitsForTheRebuildsTransactionAndGoesBeforeTheNext)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<model::TrackUpsert> more;
    for (int i = 0; i < 60; ++i)
        more.push_back(track(QStringLiteral("X%1").arg(i), QStringLiteral("Extra %1").arg(i), QStringLiteral("A1")));
    store().syncWrites().upsertTracks(QStringLiteral("L1"), more, now);
    auto window = persistence->openConnection();
    // With no timeout of its own on this connection, any waiting has to come from the shared write
    // turns.
    window->setBusyTimeout(0);
    auto worker = persistence->openConnection();
    std::thread writer;
    // An exception leaving the thread's function would end the whole process, so its text is kept
    // here and read after the join.
    std::optional<std::string> failure;
    search::RebuildOptions options;
    options.rowsPerTransaction = 10;
    options.turns = &worker->writeTurns(); // shared with the window's connection, as every connection's
    // Called with the transaction's number while that transaction is open, so the writer started
    // in the first one meets a held lock.
    options.duringTransaction = [&](int transaction) {
        if (transaction == 1) {
            writer = std::thread{[&] {
                try {
                    window->localEdits().setFavorite(model::Entity::Track, QStringLiteral("T9"), true, now);
                } catch (const std::exception& e) {
                    failure = e.what();
                }
            }};
            // Holds the first transaction open until the writer is known to be waiting. Without
            // this the rebuild might be through before the thread even tries to write, and nothing
            // would be shown.
            worker->writeTurns().waitUntilWaitingForRebuild(1);
        } else if (transaction == 2) {
            // Read through a third connection, which sees the favourite only once the writer has
            // committed it.
            EXPECT_TRUE(store().reads().track(QStringLiteral("T9"))->isFavorite) << "the writer went before this transaction";
        }
    };
    const auto rebuilt = search::rebuild(worker->database(), {QStringLiteral("L1")}, options);
    // Joining before failure is read makes that read free of a race. The join needs the thread to
    // have been started, which happens in transaction 1.
    writer.join();
    EXPECT_FALSE(failure) << *failure;
    // Shows that transaction 2 took place, and with it the check made inside it.
    EXPECT_GT(rebuilt.transactions, 2);
    EXPECT_EQ(worker->writeTurns().waitingForRebuild(), 0);
    worker.reset();
    window.reset();
    expectConsistent();
}

TEST_F(SearchIndexTest, ARebuildStoppedAfterAnyTransactionIsCompletedByTheNext)
{
    const QStringList l1{QStringLiteral("L1")};
    ASSERT_TRUE(search::rebuildIfChanged(db(), l1));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Each round changes the store, stops the rebuild after one more transaction than the round before,
    // until a rebuild is through before its stop.
    bool through = false;
    // Round 1 stops after the first commit, round 2 after the second, and so on. Once a rebuild
    // has fewer than stop pauses it runs to its end and the loop is over. The bound of 40 keeps a
    // rebuild that does not finish from looping on.
    for (int stop = 1; !through && stop < 40; ++stop) {
        SCOPED_TRACE(stop);
        store().syncWrites().upsertAlbums(
            QStringLiteral("L1"),
            {album(QStringLiteral("A1"), QStringLiteral("Blue %1").arg(stop), QStringLiteral("Miles Ahead")),
             album(QStringLiteral("N%1").arg(stop), QStringLiteral("New %1").arg(stop), std::nullopt)},
            now);
        // Removes the album added in the round before, so that one "New" album exists at a time
        // and a rebuild has something to take out as well. In round 1 there is no N0 and nothing
        // is deleted.
        db().exec("DELETE FROM albums WHERE id = 'N" + std::to_string(stop - 1) + "'");
        int commits = 0;
        search::RebuildOptions options;
        options.rowsPerTransaction = 2;
        options.betweenTransactions = [&] {
            // Thrown between transactions, so what was committed before stays and what follows is
            // not begun.
            if (++commits == stop)
                throw std::runtime_error("quit");
        };
        try {
            search::rebuildIfChanged(db(), l1, options);
            through = true;
        } catch (const std::runtime_error& e) {
            // SQLite errors are runtime errors too and would be caught here. The text tells the
            // planned stop from a real failure.
            EXPECT_STREQ(e.what(), "quit");
        }
        expectConsistent();
        // Items the rebuild did not come to yet are found as they were.
        EXPECT_EQ(search::query(db(), {QStringLiteral("loose")}), QStringList{QStringLiteral("track:T1:")});
        // A completed rebuild has stored its fingerprint, so the next call would return nothing
        // and the check for a second build below would fail.
        if (through)
            break;
        // Stopped: no fingerprint, so the next run builds again, and completes it.
        const auto completed = search::rebuildIfChanged(db(), l1);
        ASSERT_TRUE(completed);
        EXPECT_FALSE(search::rebuildIfChanged(db(), l1));
        EXPECT_EQ(item(QStringLiteral("album:A1")).title, QStringLiteral("Blue %1").arg(stop));
        EXPECT_EQ(search::query(db(), {QStringLiteral("new")}), QStringList{QStringLiteral("album:N%1").arg(stop)});
        expectAsBuiltAfresh();
    }
    // Fails if 39 rounds were not enough for a rebuild to get through, as the loop would then end
    // without having shown completion.
    EXPECT_TRUE(through);
    EXPECT_EQ(search::query(db(), {QStringLiteral("new")}).size(), 1);
}

TEST_F(SearchIndexTest, ItemsNoLongerInTheStoreAreTakenOut)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QStringList l1{QStringLiteral("L1")};
    const struct {
        const char* what;
        std::function<void()> change;
        QStringList libraries;
        QStringList gone;
        QString term; // found nothing afterwards
    } cases[] = {
        {"a deleted playlist",
         [&] { db().exec("DELETE FROM playlists WHERE id = 'P2'"); },
         l1,
         {QStringLiteral("playlist:P2")},
         QStringLiteral("trip")},
        {"an album that lost its name",
         [&] {
             // T3 lies on this album and stays in the index under the same uid. It must no longer
             // match "green" either, so its stored album text has to be rewritten while the
             // album's own item goes.
             store().syncWrites().upsertAlbums(QStringLiteral("L1"), {album(QStringLiteral("A3"), std::nullopt, std::nullopt)}, now);
         },
         l1,
         {QStringLiteral("album:A3")},
         QStringLiteral("green")},
        {"a deleted track",
         [&] { db().exec("DELETE FROM tracks WHERE id = 'T1'"); },
         l1,
         {QStringLiteral("track:T1:")},
         QStringLiteral("loose")},
        {"its library turned off",
         [] {},
         {},
         {QStringLiteral("album:A1"), QStringLiteral("artist:R1"), QStringLiteral("track:T2:A1"), QStringLiteral("track:T3:A3")},
         QStringLiteral("miles")},
    };
    ASSERT_TRUE(search::rebuildIfChanged(db(), l1));
    // Carried from case to case: 8 items, then 7, 6 and 5 after one removal each, and 1 after the
    // library's last four are gone.
    qint64 held = allUids().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        search::RebuildOptions options;
        options.rowsPerTransaction = 3; // the pass over the index takes several transactions
        const auto rebuilt = search::rebuildIfChanged(db(), c.libraries, options);
        ASSERT_TRUE(rebuilt);
        for (const QString& uid : c.gone)
            EXPECT_FALSE(allUids().contains(uid)) << uid.toStdString();
        // Counts just the items taken out. T3, whose album text changed in the second case, does
        // not add to it.
        EXPECT_EQ(rebuilt->removed, c.gone.size());
        EXPECT_EQ(rebuilt->items, held - c.gone.size());
        held = rebuilt->items;
        EXPECT_EQ(allUids().size(), held);
        EXPECT_TRUE(search::query(db(), {c.term}).isEmpty());
        // The same library list has to be used here; with the default the last case would be
        // compared with an index of L1.
        expectAsBuiltAfresh(c.libraries);
    }
    EXPECT_EQ(allUids(), QStringList{QStringLiteral("playlist:P1")});
}

TEST_F(SearchIndexTest, ARebuildWhoseIndexWasEmptiedMeanwhileStopsWithoutAFingerprint)
{
    const QStringList l1{QStringLiteral("L1")};
    auto worker = persistence->openConnection();
    bool signedOut = false;
    search::RebuildOptions options;
    options.rowsPerTransaction = 2;
    options.betweenTransactions = [&] {
        // The exchange returns the old value, false on the first call and true afterwards, so the
        // store is emptied once, after the first commit.
        if (!std::exchange(signedOut, true))
            persistence->deleteAll();
    };
    // The rebuild must notice that the rows it already wrote are gone. Going on would put items of
    // the emptied store back into the index.
    EXPECT_THROW(search::rebuildIfChanged(worker->database(), l1, options), std::runtime_error);
    EXPECT_TRUE(allUids().isEmpty());
    // A fingerprint stored here would let a later run take the emptied index for a finished one.
    EXPECT_EQ(number("SELECT count(*) FROM search_index_state"), 0);
    expectConsistent();
}

TEST_F(SearchIndexTest, RequestsComeTogetherIntoOneRebuild)
{
    integration::SearchIndexer indexer{*persistence};
    QSignalSpy done{&indexer, &integration::SearchIndexer::reindexed};
    // Capturing starts before the first request, so the line counts below cover every request made
    // here.
    sorvel::testing::CapturedLog captured{spdlog::level::info};
    indexer.reindex();
    indexer.reindex();
    // Joined at once, so this request is in before the event loop runs and the rebuild can report.
    std::thread{[&] { indexer.reindex(); }}.join(); // the sync asks from its own thread
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(done.at(0).at(0).toLongLong(), 8);
    EXPECT_FALSE(indexer.isPending());
    // Three requests but one line: they were merged before the work began, not run one after the
    // other.
    EXPECT_EQ(captured.linesStartingWith("SpotlightIndexer", "reindex() called").size(), 1u);
    EXPECT_EQ(captured.linesStartingWith("SpotlightIndexer", "an id that cannot stand").size(), 1u);

    // A request while a rebuild runs gives one more after it; sign-out drops what is pending.
    indexer.reindexNow();
    // Comes while the rebuild from the line above is under way, so that one may have missed the
    // latest changes and a further run is owed.
    indexer.reindex();
    ASSERT_TRUE(done.wait(10000));
    // The first rebuild has reported, yet the later request is still open.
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
    // The slot's name is the D-Bus method name the helper calls. The signal lets a test wait for a
    // call that arrives through the event loop.
    void Open(const QString& identifier)
    {
        opened << identifier;
        emit openedChanged();
    }
signals:
    void openedChanged();
};

// Runs the helper as a process with its own bus name for each test, set up entirely through
// environment variables. Its answers can then be compared with queries made directly on the same
// store file.
class SearchProviderTest : public SearchIndexTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the store path handed to the helper below is taken
        // from it.
        SearchIndexTest::SetUp();
        // Qt has to know these container types before it can turn them into D-Bus arguments.
        qDBusRegisterMetaType<QList<QVariantMap>>();
        qDBusRegisterMetaType<integration::RemoteMatch>();
        qDBusRegisterMetaType<integration::RemoteMatches>();
        // Fills the index before the helper starts, so its first answer already has items to find.
        rebuild();
        // A new suffix per test keeps the names apart from an installed Sorvel and from tests
        // running at the same time. The Id128 form is plain hex digits; the usual form has braces,
        // which a bus name may not contain.
        const QString suffix = QUuid::createUuid().toString(QUuid::Id128);
        providerName = QStringLiteral("dev.vanto.Sorvel.tests.SearchProvider") + suffix;
        appName = QStringLiteral("dev.vanto.Sorvel.tests.App") + suffix;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SORVEL_STORE_PATH"), persistence->path());
        environment.insert(QStringLiteral("SORVEL_SEARCH_PROVIDER_BUS_NAME"), providerName);
        environment.insert(QStringLiteral("SORVEL_BUS_NAME"), appName);
        // /bin/false ends at once, so a helper that tries to start this program brings up no real
        // application.
        environment.insert(QStringLiteral("SORVEL_EXECUTABLE"), QStringLiteral("/bin/false"));
        // Points the data directory into the temporary one, where the artwork test places its
        // image file.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        provider.setProcessEnvironment(environment);
        provider.setProcessChannelMode(QProcess::ForwardedChannels);
        // Watching begins before the process starts, so the registration cannot slip by unseen.
        QDBusServiceWatcher watcher{providerName, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForRegistration};
        QSignalSpy registered{&watcher, &QDBusServiceWatcher::serviceRegistered};
        provider.start(QStringLiteral(SORVEL_SEARCH_PROVIDER));
        ASSERT_TRUE(provider.waitForStarted());
        // A started process has not necessarily taken its bus name yet. The name is checked first
        // because the signal may come before the wait begins, and the wait would then run into its
        // timeout.
        if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(providerName)) {
            ASSERT_TRUE(registered.wait(20000));
        }
    }

    void TearDown() override
    {
        // The helper has the store file in use, so it is ended before the fixture closes the store
        // and removes the directory.
        provider.kill();
        provider.waitForFinished();
        SearchIndexTest::TearDown();
    }

    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments)
    {
        auto message = QDBusMessage::createMethodCall(providerName, integration::SearchProvider::objectPath(), interface, method);
        message.setArguments(arguments);
        // Blocks for up to 20 seconds. A failure comes back as an error message rather than an
        // exception, which is why callers check the reply's type.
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
    // Compared as lists, so the helper has to keep the order of the direct query too, with the
    // favourite first.
    EXPECT_EQ(uids, search::query(db(), {QStringLiteral("blu")}));
    EXPECT_EQ(uids.size(), 4);
    const auto narrower =
        gnome(QStringLiteral("GetSubsearchResultSet"), {uids, QStringList{QStringLiteral("green"), QStringLiteral("blues")}});
    const QStringList narrowed = narrower.arguments().value(0).toStringList();
    EXPECT_EQ(QSet<QString>(narrowed.begin(), narrowed.end()),
              (QSet<QString>{QStringLiteral("album:A3"), QStringLiteral("track:T3:A3")}));

    // An artwork file in the image cache is the icon; without one, the app's icon.
    const QString artwork = dir.filePath(QStringLiteral("data/Sorvel/Images/music.example.org/Primary/A1"));
    QDir{}.mkpath(QFileInfo{artwork}.path());
    QFile file{artwork};
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content is no real image. The expected icon depends on the file being there, not on it
    // being decoded.
    file.write("png");
    file.close();
    const auto metas = gnome(QStringLiteral("GetResultMetas"),
                             {QStringList{QStringLiteral("track:T2:A1"), QStringLiteral("album:A3"), QStringLiteral("album:gone")}});
    ASSERT_EQ(metas.type(), QDBusMessage::ReplyMessage) << metas.errorMessage().toStdString();
    EXPECT_EQ(metas.signature(), QStringLiteral("aa{sv}"));
    QList<QVariantMap> list;
    // The nested array arrives undecoded as a QDBusArgument and has to be streamed into a typed
    // list.
    metas.arguments().value(0).value<QDBusArgument>() >> list;
    // Three uids were asked for and two answers come back: the one not in the index is left out
    // and does not make the call fail.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].value(QStringLiteral("id")).toString(), QStringLiteral("track:T2:A1"));
    EXPECT_EQ(list[0].value(QStringLiteral("name")).toString(), QStringLiteral("So What"));
    EXPECT_EQ(list[0].value(QStringLiteral("description")).toString(), QStringLiteral("Miles Ahead, Friend \u2014 Blue"));
    EXPECT_EQ(list[0].value(QStringLiteral("gicon")).toString(), QFileInfo{artwork}.absoluteFilePath());
    EXPECT_EQ(list[1].value(QStringLiteral("gicon")).toString(), QStringLiteral("dev.vanto.Sorvel"));

    // KRunner sends the whole input as one string, so the helper has to split it into terms. Both
    // must match, which leaves Green Blues and its track.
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
    // Relevance must fall strictly, since equal values would leave KRunner without the index's
    // order.
    EXPECT_GT(matches[0].relevance, matches[1].relevance);
    EXPECT_EQ(call(QStringLiteral("org.kde.krunner1"), QStringLiteral("Actions"), {}).signature(), QStringLiteral("a(sss)"));
}

TEST_F(SearchProviderTest, ActivatingAResultOpensItInSorvel)
{
    FakeApp app;
    // The object is exported before the name is taken, so a caller that sees the name finds the
    // object behind it.
    ASSERT_TRUE(
        QDBusConnection::sessionBus().registerObject(QStringLiteral("/dev/vanto/Sorvel"), &app, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService(appName));
    QSignalSpy opened{&app, &FakeApp::openedChanged};
    // The timestamp is given as 0u because D-Bus tells signed from unsigned; a plain 0 would be
    // sent as another type than the method takes.
    ASSERT_EQ(gnome(QStringLiteral("ActivateResult"), {QStringLiteral("album:A1"), QStringList{QStringLiteral("blu")}, 0u}).type(),
              QDBusMessage::ReplyMessage);
    // FakeApp lives in this thread, which was blocked during the call above. Its slot runs once
    // this wait turns the event loop, so the helper must reply without waiting for the app.
    ASSERT_TRUE(opened.wait(20000));
    ASSERT_EQ(call(QStringLiteral("org.kde.krunner1"), QStringLiteral("Run"), {QStringLiteral("track:T2:A1"), QString{}}).type(),
              QDBusMessage::ReplyMessage);
    // The second opening may already have been recorded by now. Waiting would then look for a
    // further signal and time out.
    if (app.opened.size() < 2) {
        ASSERT_TRUE(opened.wait(20000));
    }
    EXPECT_EQ(app.opened, (QStringList{QStringLiteral("album:A1"), QStringLiteral("track:T2:A1")}));
    // The session bus connection is shared by the whole process, so the name would otherwise stay
    // taken after this test.
    QDBusConnection::sessionBus().unregisterService(appName);
    QDBusConnection::sessionBus().unregisterObject(QStringLiteral("/dev/vanto/Sorvel"));
}

TEST_F(SearchProviderTest, EndsWhenIdle)
{
    // The helper started by SetUp runs with the default idle time, so it is replaced by one that
    // gets a short time. Taking over its environment keeps the store path and the bus names.
    provider.kill();
    provider.waitForFinished();
    QProcessEnvironment environment = provider.processEnvironment();
    environment.insert(QStringLiteral("SORVEL_SEARCH_PROVIDER_IDLE_MS"), QStringLiteral("200"));
    provider.setProcessEnvironment(environment);
    provider.start(QStringLiteral(SORVEL_SEARCH_PROVIDER));
    ASSERT_TRUE(provider.waitForFinished(20000));
    // Tells an orderly end from a crash, which would also finish the process within the wait.
    EXPECT_EQ(provider.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(provider.exitCode(), 0);
}

#include "SearchIndexTests.moc"
