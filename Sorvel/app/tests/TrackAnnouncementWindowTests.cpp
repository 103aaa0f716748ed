// What a screen reader is told while the demo library plays in the real window: each new track once,
// as "Now playing: Title by Artist", and nothing while the time goes on or the position moves.

#include "testing/window/WindowFixture.h"

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"

#include <QAccessible>

#include <optional>

using namespace sorvel;
using player::PlaybackStatus;

namespace {

/// How often an item's accessible name changed: each change of its Accessible.name is the one
/// NameChanged event the desktop's bridge passes on to a screen reader. (The test platform has no
/// bridge, and Qt drops the event before an update handler would see it.)
class NameChanges {
public:
    explicit NameChanges(QQuickItem* item)
    {
        for (QObject* child : item->children())
            if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
                m_spy.emplace(child, child->metaObject()->method(child->metaObject()->indexOfSignal("nameChanged()")));
    }
    bool watching() const { return m_spy.has_value() && m_spy->isValid(); }
    int count() const { return watching() ? int(m_spy->count()) : -1; }

private:
    std::optional<QSignalSpy> m_spy;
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

    NameChanges changes{announcement};
    ASSERT_TRUE(changes.watching());
    const auto name = [&] { return readable->text(QAccessible::Name); };
    root->appState().play(albums.front(), 0);
    ASSERT_TRUE(playing(tracks[0]));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(name(), told(tracks[0]));

    // The next track: told once more.
    root->nowPlaying()->forward();
    ASSERT_TRUE(playing(tracks[1]));
    EXPECT_EQ(changes.count(), 2);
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
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(name(), told(tracks[1]));
}
