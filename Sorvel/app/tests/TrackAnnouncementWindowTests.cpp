// What a screen reader is told while the demo library plays in the real window: each new play once
// (also of the track played just before), as "Now playing: Title by Artist", and nothing while the
// time goes on or the position moves.

#include "testing/window/WindowFixture.h"

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"

#include <QAccessible>

#include <algorithm>

using namespace sorvel;
using player::PlaybackStatus;

namespace {

/// Each change of an item's accessible name, and what it changed to: each change of its Accessible.name
/// is the one NameChanged event the desktop's bridge passes on to a screen reader, which reads out the
/// names that say something. (The test platform has no bridge, and Qt drops the event before an update
/// handler would see it.)
class NameChanges : public QSignalSpy {
public:
    explicit NameChanges(QObject* attached)
        : QSignalSpy(attached, attached->metaObject()->method(attached->metaObject()->indexOfSignal("nameChanged()")))
        , m_attached(attached)
    {
    }
    static QObject* attachedOf(QQuickItem* item)
    {
        for (QObject* child : item->children())
            if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
                return child;
        return nullptr;
    }
    bool watching() const { return isValid(); }
    /// The changes, empty ones included.
    int changes() const { return int(count()); }
    /// The names read out: the changes to a name that says something.
    int told() const
    {
        return int(std::count_if(m_names.begin(), m_names.end(), [](const QString& n) { return !n.isEmpty(); }));
    }

    int qt_metacall(QMetaObject::Call call, int id, void** arguments) override
    {
        const qsizetype before = count();
        id = QSignalSpy::qt_metacall(call, id, arguments);
        if (count() > before)
            m_names << m_attached->property("name").toString();
        return id;
    }

private:
    QObject* m_attached;
    QStringList m_names;
};

class TrackAnnouncementWindowTest : public app::testing::WindowFixture {
protected:
    QStringList serverArguments() const override { return {QStringLiteral("--demo")}; }
    playback::PlaybackManager& manager() { return root->appState().sessionState()->playbackManager(); }
    bool playing(const model::Track& track)
    {
        return waitUntil(&manager(), SIGNAL(currentTrackChanged()), [&] { return manager().currentTrackId() == track.id; })
               && waitUntil(&manager(), SIGNAL(playbackStatusChanged()),
                            [&] { return manager().playbackStatus() == PlaybackStatus::Playing; });
    }
};

} // namespace

TEST_F(TrackAnnouncementWindowTest, EachNewTrackIsAnnouncedOnceAndTheTimeNever)
{
    openSynced();
    ASSERT_TRUE(waitUntil(find("gateLoader"), SIGNAL(itemChanged()), [&] { return find("mainView") != nullptr; }));
    // As when a screen reader listens.
    QAccessible::setActive(true);
    QQuickItem* announcement = find("trackAnnouncement");
    ASSERT_TRUE(announcement);
    QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(announcement);
    ASSERT_TRUE(readable);
    EXPECT_EQ(readable->role(), QAccessible::Notification);
    EXPECT_EQ(readable->text(QAccessible::Name), QString{}) << "nothing to tell before a track plays";

    const auto albums = store().reads().fetch<model::Album>(model::FetchRequest{model::Entity::Album, {}, QString(), 1, 0});
    ASSERT_EQ(albums.size(), 1u);
    const auto tracks = store().reads().sortedTracks(*albums.front().id);
    ASSERT_GE(tracks.size(), 2u);
    ASSERT_NE(tracks[0].displayName(), tracks[1].displayName());
    const auto told = [&](const model::Track& track) {
        return QStringLiteral("Now playing: %1 by %2").arg(track.displayName(), track.artistsText());
    };

    QObject* attached = NameChanges::attachedOf(announcement);
    ASSERT_TRUE(attached);
    NameChanges changes{attached};
    ASSERT_TRUE(changes.watching());
    const auto name = [&] { return readable->text(QAccessible::Name); };
    root->appState().play(albums.front(), 0);
    ASSERT_TRUE(playing(tracks[0]));
    EXPECT_EQ(changes.changes(), 1);
    EXPECT_EQ(name(), told(tracks[0]));

    // The next track: told once more.
    root->nowPlaying()->forward();
    ASSERT_TRUE(playing(tracks[1]));
    EXPECT_EQ(changes.changes(), 2);
    EXPECT_EQ(name(), told(tracks[1]));

    // The time going on, seeks, pause and play again tell nothing.
    const int from = manager().elapsedSeconds();
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(elapsedSecondsChanged()), [&] { return manager().elapsedSeconds() >= from + 2; }));
    ASSERT_GT(tracks[1].durationInSeconds, 20);
    for (const int to : {8, 12, 16}) {
        root->nowPlaying()->seek(to);
        ASSERT_TRUE(waitUntil(&manager(), SIGNAL(elapsedSecondsChanged()), [&] { return manager().elapsedSeconds() >= to; }));
    }
    root->nowPlaying()->pause();
    ASSERT_TRUE(
        waitUntil(&manager(), SIGNAL(playbackStatusChanged()), [&] { return manager().playbackStatus() == PlaybackStatus::Paused; }));
    root->nowPlaying()->play();
    ASSERT_TRUE(
        waitUntil(&manager(), SIGNAL(playbackStatusChanged()), [&] { return manager().playbackStatus() == PlaybackStatus::Playing; }));
    EXPECT_EQ(changes.changes(), 2);
    EXPECT_EQ(name(), told(tracks[1]));

    // The same track played again straight after: a new play, told once more (the name is emptied
    // on the way, which tells nothing).
    const auto plays = [&] { return manager().currentTrackId() == tracks[1].id; };
    QSignalSpy started{&manager(), &playback::PlaybackManager::trackStarted};
    root->appState().play(albums.front(), 1);
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(trackStarted()), [&] { return started.count() > 0 && plays(); }));
    ASSERT_TRUE(playing(tracks[1]));
    EXPECT_EQ(changes.told(), 3);
    EXPECT_EQ(name(), told(tracks[1]));
}
