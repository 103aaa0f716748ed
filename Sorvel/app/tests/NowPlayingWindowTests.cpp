// The now-playing bar in the real window, driven by clicks over the demo library on the test server:
// the album plays into the null sink and the bar's buttons and sliders reach the player.

#include "testing/window/WindowFixture.h"

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/Playback.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/shell/FirstSyncController.h"
#include "SorvelPlayer/SorvelPlayer.h"

#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QtQuickTest/quicktest.h>

using namespace sorvel;
using namespace sorvel::app;
using player::PlaybackStatus;

namespace {

class NowPlayingWindowTest : public app::testing::WindowFixture {
protected:
    QStringList serverArguments() const override { return {QStringLiteral("--demo")}; }

    void SetUp() override
    {
        mprisName = QStringLiteral("SorvelBarTest%1").arg(QCoreApplication::applicationPid());
        app::testing::WindowFixture::SetUp();
    }

    /// What playerctl, a desktop media client, reads of the app's MPRIS object; the window keeps
    /// serving meanwhile.
    QString playerctl(const QStringList& args) const
    {
        QProcess process;
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        process.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("--player=") + mprisName} + args);
        if (process.state() != QProcess::NotRunning)
            loop.exec();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    /// Reads until playerctl sees `expected` (the bus object follows the player's own state at once;
    /// the read is repeated only while its property change is on its way), at most a few times.
    bool playerctlSees(const QStringList& args, const QString& expected) const
    {
        for (int i = 0; i < 50; ++i)
            if (playerctl(args) == expected)
                return true;
        ADD_FAILURE() << "playerctl " << args.join(u' ').toStdString() << " gives " << playerctl(args).toStdString()
                      << ", not " << expected.toStdString();
        return false;
    }

    /// Signs in, waits for the main view after the first sync.
    void openSignedIn()
    {
        open();
        signIn();
        start();
        ASSERT_TRUE(waitForContent("contentView"));
        auto* gate = window->findChild<shell::FirstSyncController*>();
        ASSERT_TRUE(gate);
        ASSERT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));
        ASSERT_TRUE(find("nowPlayingBar"));
    }

    playback::PlaybackManager& manager() { return root->appState().sessionState()->playbackManager(); }

    bool waitForStatus(PlaybackStatus status)
    {
        return waitUntil(&manager(), SIGNAL(playbackStatusChanged()),
                         [&] { return manager().playbackStatus() == status; });
    }

    /// A point along a horizontal slider's groove, 0 to 1 of its width.
    QPoint along(QQuickItem* slider, double share) const
    {
        const double x = slider->property("leftPadding").toDouble() + share * slider->property("availableWidth").toDouble();
        return slider->mapToScene(QPointF{x, slider->height() / 2}).toPoint();
    }

    QString text(const char* name) const { return find(name)->property("text").toString(); }
};

TEST_F(NowPlayingWindowTest, TheBarPlaysPausesSkipsSeeksAndSetsTheVolumeByClicks)
{
    openSignedIn();
    auto* playPause = find("playPauseButton");
    auto* next = find("nextButton");
    auto* slider = find("positionSlider");
    ASSERT_TRUE(playPause && next && slider);

    // Nothing plays: the transport and the position are disabled, the volume works.
    EXPECT_FALSE(playPause->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(find("previousButton")->isEnabled());
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_EQ(text("elapsedLabel"), QStringLiteral("0:00"));
    EXPECT_TRUE(find("notPlayingLabel")->isVisible());
    click(find("muteButton"));
    EXPECT_FLOAT_EQ(root->appState().playback().outputVolume(), 0.0f);
    EXPECT_FLOAT_EQ(settings->value(model::keys::volume), 0.0f);
    EXPECT_DOUBLE_EQ(find("volumeSlider")->property("value").toDouble(), 0.0);

    // The first album of the demo library, from its first track.
    const auto albums = store().fetch<model::Album>(model::FetchRequest{model::Entity::Album, {}, QString(), 1, 0});
    ASSERT_EQ(albums.size(), 1u);
    const auto tracks = store().sortedTracks(*albums.front().id);
    ASSERT_GE(tracks.size(), 3u);
    root->appState().play(albums.front(), 0);
    ASSERT_TRUE(waitForStatus(PlaybackStatus::Playing));
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(currentTrackChanged()),
                          [&] { return manager().currentTrackId() == tracks[0].id; }));
    EXPECT_EQ(text("barTitle"), tracks[0].displayName());
    EXPECT_TRUE(find("barArtists")->isVisible());
    EXPECT_TRUE(playPause->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(playPause->property("text").toString(), QStringLiteral("Pause"));
    EXPECT_TRUE(playerctlSees({QStringLiteral("status")}, QStringLiteral("Playing")));
    EXPECT_TRUE(playerctlSees({QStringLiteral("metadata"), QStringLiteral("title")}, tracks[0].displayName()));
    EXPECT_EQ(text("totalLabel"), QStringLiteral("%1:%2").arg(tracks[0].durationInSeconds / 60)
                                      .arg(tracks[0].durationInSeconds % 60, 2, 10, QLatin1Char('0')));

    // Pause and play again.
    click(playPause);
    ASSERT_TRUE(waitForStatus(PlaybackStatus::Paused));
    EXPECT_EQ(playPause->property("text").toString(), QStringLiteral("Play"));
    EXPECT_TRUE(playerctlSees({QStringLiteral("status")}, QStringLiteral("Paused")));
    click(playPause);
    ASSERT_TRUE(waitForStatus(PlaybackStatus::Playing));
    EXPECT_TRUE(playerctlSees({QStringLiteral("status")}, QStringLiteral("Playing")));

    // Next: the second track.
    click(next);
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(currentTrackChanged()),
                          [&] { return manager().currentTrackId() == tracks[1].id; }));
    ASSERT_TRUE(waitUntil(find("barTitle"), SIGNAL(textChanged()),
                          [&] { return text("barTitle") == tracks[1].displayName(); }));
    EXPECT_TRUE(playerctlSees({QStringLiteral("metadata"), QStringLiteral("title")}, tracks[1].displayName()));

    // A drag over the position slider seeks once, to where it was let go; the label shows it.
    QSignalSpy seeks(find("nowPlayingBar"), SIGNAL(seek(double)));
    const double length = double(tracks[1].durationInSeconds);
    QTest::mousePress(window, Qt::LeftButton, {}, along(slider, 0.2));
    for (double share : {0.3, 0.4, 0.5, 0.6, 0.7})
        QTest::mouseMove(window, along(slider, share));
    EXPECT_TRUE(slider->property("pressed").toBool());
    QTest::mouseRelease(window, Qt::LeftButton, {}, along(slider, 0.7));
    ASSERT_EQ(seeks.count(), 1);
    const double target = seeks.first().first().toDouble();
    EXPECT_NEAR(target, 0.7 * length, 0.05 * length);
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(elapsedSecondsChanged()),
                          [&] { return manager().elapsedSeconds() >= int(target); }));
    EXPECT_GE(root->appState().playback().elapsedTime(), std::floor(target));
    ASSERT_TRUE(waitUntil(find("elapsedLabel"), SIGNAL(textChanged()), [&] {
        const QStringList parts = text("elapsedLabel").split(u':');
        return parts.size() == 2 && parts[0].toInt() * 60 + parts[1].toInt() >= int(target);
    }));

    // A click on the slider seeks once too, back to near the start.
    QTest::mouseClick(window, Qt::LeftButton, {}, along(slider, 0.05));
    ASSERT_EQ(seeks.count(), 2);
    const double back = seeks.last().first().toDouble();
    EXPECT_LT(back, 0.2 * length);
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(elapsedSecondsChanged()),
                          [&] { return manager().elapsedSeconds() < int(target); }));

    // The volume buttons: full volume, then Mute; a second Mute changes nothing.
    click(find("fullVolumeButton"));
    EXPECT_FLOAT_EQ(root->appState().playback().outputVolume(), 1.0f);
    EXPECT_TRUE(playerctlSees({QStringLiteral("volume")}, QStringLiteral("1.000000")));
    click(find("muteButton"));
    EXPECT_FLOAT_EQ(root->appState().playback().outputVolume(), 0.0f);
    EXPECT_TRUE(playerctlSees({QStringLiteral("volume")}, QStringLiteral("0.000000")));
    QSignalSpy volumes(find("nowPlayingBar"), SIGNAL(adjustVolume(double)));
    click(find("muteButton"));
    EXPECT_EQ(volumes.count(), 0);
    // A volume set elsewhere (as over MPRIS) moves the slider.
    manager().setVolume(0.5f);
    EXPECT_NEAR(find("volumeSlider")->property("value").toDouble(), 0.5, 1e-6);
    EXPECT_EQ(volumes.count(), 0);

    // The queue pane lists what follows the current track; a double click on a row plays it.
    click(find("barQueueButton"));
    ASSERT_TRUE(root->appState().showUpNextInspector());
    auto* list = find("upNextList");
    ASSERT_TRUE(list);
    const int queued = int(tracks.size()) - 2;
    ASSERT_TRUE(waitUntil(list, SIGNAL(countChanged()), [&] { return list->property("count").toInt() == queued; }));
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(find("upNextEmpty")->isVisible());
    auto* row = find("upNextRow1");
    ASSERT_TRUE(row);
    const auto rowTitle = [&] {
        auto* label = findItem(row, QLatin1String("upNextTitle"));
        return label ? label->property("text").toString() : QString();
    };
    ASSERT_TRUE(waitUntil(root->upNext(), SIGNAL(fetched()), [&] { return rowTitle() == tracks[3].displayName(); }));
    // The pane has just been shown: its place is known once the window's layouts have run.
    ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
    const QPointF centre = row->mapToScene(QPointF{row->width() / 2, row->height() / 2});
    QTest::mouseDClick(window, Qt::LeftButton, {}, centre.toPoint());
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(currentTrackChanged()),
                          [&] { return manager().currentTrackId() == tracks[3].id; }));
    ASSERT_TRUE(waitUntil(list, SIGNAL(countChanged()), [&] { return list->property("count").toInt() == queued - 2; }));

    // Return on the selected row plays it too.
    auto* first = find("upNextRow0");
    ASSERT_TRUE(first);
    click(first);
    const QString firstId = root->upNext()->itemId(0);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(currentTrackChanged()),
                          [&] { return manager().currentTrackId() == firstId; }));

    // Space, the Controls menu's play/pause, pauses and plays again; the bar's button follows.
    QTest::keyClick(window, Qt::Key_Space);
    ASSERT_TRUE(waitForStatus(PlaybackStatus::Paused));
    EXPECT_EQ(playPause->property("text").toString(), QStringLiteral("Play"));
    QTest::keyClick(window, Qt::Key_Space);
    ASSERT_TRUE(waitForStatus(PlaybackStatus::Playing));
    EXPECT_EQ(playPause->property("text").toString(), QStringLiteral("Pause"));

    // Repeat and shuffle by their toggles.
    click(find("repeatToggle"));
    EXPECT_EQ(manager().repeatMode(), player::RepeatMode::All);
    EXPECT_TRUE(find("repeatToggle")->property("active").toBool());
    EXPECT_TRUE(playerctlSees({QStringLiteral("loop")}, QStringLiteral("Playlist")));
    click(find("shuffleToggle"));
    EXPECT_EQ(manager().shuffleMode(), player::ShuffleMode::Items);
    EXPECT_TRUE(playerctlSees({QStringLiteral("shuffle")}, QStringLiteral("On")));
    click(find("shuffleToggle"));
    EXPECT_EQ(manager().shuffleMode(), player::ShuffleMode::Off);
    EXPECT_TRUE(playerctlSees({QStringLiteral("shuffle")}, QStringLiteral("Off")));
}

} // namespace
