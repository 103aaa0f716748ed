// The now-playing bar in the real window, driven by clicks over the demo library on the test server:
// the album plays into the null sink and the bar's buttons and sliders reach the player.

#include "testing/window/WindowFixture.h"

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/Playback.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/shell/ColorScheme.h"
#include "Sorvel/shell/FirstSyncController.h"
#include "Sorvel/shell/SidebarModel.h"
#include "SorvelPlayer/SorvelPlayer.h"

#include <QAccessible>
#include <QImage>
#include <QQmlContext>
#include <QQmlProperty>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <cmath>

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
        ADD_FAILURE() << "playerctl " << args.join(u' ').toStdString() << " gives " << playerctl(args).toStdString() << ", not "
                      << expected.toStdString();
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
        // The main view is made as the sync completes: the bar stands where it is drawn once laid out.
        ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
    }

    playback::PlaybackManager& manager() { return root->appState().sessionState()->playbackManager(); }

    bool waitForStatus(PlaybackStatus status)
    {
        return waitUntil(&manager(), SIGNAL(playbackStatusChanged()), [&] { return manager().playbackStatus() == status; });
    }

    /// A point along a horizontal slider's groove, 0 to 1 of its width.
    QPoint along(QQuickItem* slider, double share) const
    {
        const double x = slider->property("leftPadding").toDouble() + share * slider->property("availableWidth").toDouble();
        return slider->mapToScene(QPointF{x, slider->height() / 2}).toPoint();
    }

    QString text(const char* name) const { return find(name)->property("text").toString(); }

    /// The ink `item` draws, as drawn in the window with the pointer outside it: each pixel's distance in
    /// grey from the ground at the item's corner, summed.
    double ink(QQuickItem* item)
    {
        QEvent leave{QEvent::Leave};
        QCoreApplication::sendEvent(window, &leave);
        const QImage image = window->grabWindow();
        const qreal scale = image.width() / qreal(window->width());
        const QRectF area = item->mapRectToScene(QRectF{0, 0, item->width(), item->height()});
        const QRect pixels = QRectF{area.topLeft() * scale, area.size() * scale}.toAlignedRect() & image.rect();
        const int ground = qGray(image.pixel(pixels.topLeft()));
        double sum = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                sum += std::abs(qGray(image.pixel(x, y)) - ground) / 255.0;
        return sum;
    }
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
    const auto albums = store().reads().fetch<model::Album>(model::FetchRequest{model::Entity::Album, {}, QString(), 1, 0});
    ASSERT_EQ(albums.size(), 1u);
    const auto tracks = store().reads().sortedTracks(*albums.front().id);
    ASSERT_GE(tracks.size(), 3u);
    root->appState().play(albums.front(), 0);
    ASSERT_TRUE(waitForStatus(PlaybackStatus::Playing));
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(currentTrackChanged()), [&] { return manager().currentTrackId() == tracks[0].id; }));
    EXPECT_EQ(text("barTitle"), tracks[0].displayName());
    EXPECT_TRUE(find("barArtists")->isVisible());
    EXPECT_TRUE(playPause->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(playPause->property("text").toString(), QStringLiteral("Pause"));
    EXPECT_TRUE(playerctlSees({QStringLiteral("status")}, QStringLiteral("Playing")));
    EXPECT_TRUE(playerctlSees({QStringLiteral("metadata"), QStringLiteral("title")}, tracks[0].displayName()));
    EXPECT_EQ(
        text("totalLabel"),
        QStringLiteral("%1:%2").arg(tracks[0].durationInSeconds / 60).arg(tracks[0].durationInSeconds % 60, 2, 10, QLatin1Char('0')));

    // Pause and play again. The two symbols weigh the same: about as much ink each.
    const double pauseInk = ink(playPause);
    click(playPause);
    ASSERT_TRUE(waitForStatus(PlaybackStatus::Paused));
    EXPECT_EQ(playPause->property("text").toString(), QStringLiteral("Play"));
    EXPECT_TRUE(playerctlSees({QStringLiteral("status")}, QStringLiteral("Paused")));
    const double playInk = ink(playPause);
    ASSERT_GT(playInk, 0);
    EXPECT_NEAR(pauseInk / playInk, 1.0, 0.15) << "pause " << pauseInk << ", play " << playInk;
    click(playPause);
    ASSERT_TRUE(waitForStatus(PlaybackStatus::Playing));
    EXPECT_TRUE(playerctlSees({QStringLiteral("status")}, QStringLiteral("Playing")));

    // Next: the second track.
    click(next);
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(currentTrackChanged()), [&] { return manager().currentTrackId() == tracks[1].id; }));
    ASSERT_TRUE(waitUntil(find("barTitle"), SIGNAL(textChanged()), [&] { return text("barTitle") == tracks[1].displayName(); }));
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
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(elapsedSecondsChanged()), [&] { return manager().elapsedSeconds() >= int(target); }));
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
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(elapsedSecondsChanged()), [&] { return manager().elapsedSeconds() < int(target); }));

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
    click(visibleNamed(window->contentItem(), QStringLiteral("queueButton")));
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
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(currentTrackChanged()), [&] { return manager().currentTrackId() == tracks[3].id; }));
    ASSERT_TRUE(waitUntil(list, SIGNAL(countChanged()), [&] { return list->property("count").toInt() == queued - 2; }));

    // Return on the selected row plays it too.
    auto* first = find("upNextRow0");
    ASSERT_TRUE(first);
    click(first);
    const QString firstId = root->upNext()->itemId(0);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(currentTrackChanged()), [&] { return manager().currentTrackId() == firstId; }));

    // Space, the Controls menu's play/pause, pauses and plays again; the bar's button follows.
    QTest::keyClick(window, Qt::Key_Space);
    ASSERT_TRUE(waitForStatus(PlaybackStatus::Paused));
    EXPECT_EQ(playPause->property("text").toString(), QStringLiteral("Play"));
    QTest::keyClick(window, Qt::Key_Space);
    ASSERT_TRUE(waitForStatus(PlaybackStatus::Playing));
    EXPECT_EQ(playPause->property("text").toString(), QStringLiteral("Pause"));

    // Repeat and shuffle by their toggles: off in secondary text, on in the accent with its dot.
    // The icon's colour, as the button's label draws it.
    const auto iconColour = [&](const char* name) {
        auto* label = find(name)->property("contentItem").value<QQuickItem*>();
        return label ? label->property("color").value<QColor>() : QColor{};
    };
    const QPalette palette = root->colorScheme()->palette();
    const QColor off = iconColour("repeatToggle");
    EXPECT_EQ(off.rgb(), palette.color(QPalette::ButtonText).rgb());
    EXPECT_NEAR(off.alphaF(), 0.65, 0.01) << "off reads as off";
    click(find("repeatToggle"));
    EXPECT_EQ(manager().repeatMode(), player::RepeatMode::All);
    EXPECT_TRUE(find("repeatToggle")->property("active").toBool());
    EXPECT_EQ(iconColour("repeatToggle"), palette.color(QPalette::Highlight)) << "on in the accent";
    EXPECT_TRUE(playerctlSees({QStringLiteral("loop")}, QStringLiteral("Playlist")));
    click(find("shuffleToggle"));
    EXPECT_EQ(manager().shuffleMode(), player::ShuffleMode::Items);
    EXPECT_TRUE(playerctlSees({QStringLiteral("shuffle")}, QStringLiteral("On")));
    click(find("shuffleToggle"));
    EXPECT_EQ(manager().shuffleMode(), player::ShuffleMode::Off);
    EXPECT_TRUE(playerctlSees({QStringLiteral("shuffle")}, QStringLiteral("Off")));
}

} // namespace

namespace {

/// Whether the item and every item above it is visible.
bool shown(QQuickItem* item)
{
    for (; item; item = item->parentItem())
        if (!item->isVisible() || item->opacity() <= 0)
            return false;
    return true;
}

} // namespace

namespace {

/// What `item` shows of `colour`, with the opacity of it and of every item above it, over `under`.
QColor drawnOver(QQuickItem* item, const QColor& colour, const QColor& under)
{
    double opacity = 1.0;
    for (QQuickItem* each = item; each; each = each->parentItem())
        opacity *= each->opacity();
    return shell::ColorScheme::blend(colour, opacity, under);
}

QString iconName(QQuickItem* button) { return QQmlProperty::read(button, QStringLiteral("icon.name")).toString(); }
QColor iconColour(QQuickItem* button) { return QQmlProperty::read(button, QStringLiteral("icon.color")).value<QColor>(); }

} // namespace

TEST_F(NowPlayingWindowTest, TheBarShowsItsModesTheVolumeAndItsTimesAsTheyAre)
{
    openSignedIn();
    auto* bar = find("nowPlayingBar");
    ASSERT_TRUE(bar);
    const QColor surface = window->color();

    // Nothing plays: the times still read, though the position is disabled.
    for (const char* name : {"elapsedLabel", "totalLabel"}) {
        SCOPED_TRACE(name);
        auto* label = find(name);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->property("text").toString(), QStringLiteral("0:00"));
        const QColor shown = drawnOver(label, label->property("color").value<QColor>(), surface);
        EXPECT_GE(shell::ColorScheme::contrast(shown, surface), 4.5)
            << shown.name().toStdString() << " on " << surface.name().toStdString();
    }

    // The groove of the volume slider is its measure wide.
    auto* volume = find("volumeSlider");
    ASSERT_TRUE(volume);
    EXPECT_DOUBLE_EQ(volume->property("availableWidth").toDouble(), 120.0);

    // The slider's ends: Mute, a quiet speaker, and full volume, a loud one, told apart at every level
    // (the speaker shows the level only where it stands alone, in the compact bar).
    auto* speaker = find("muteButton");
    ASSERT_TRUE(speaker);
    for (const float level : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(level);
        manager().setVolume(level);
        EXPECT_EQ(iconName(speaker), QStringLiteral("audio-volume-low"));
        EXPECT_EQ(iconName(find("fullVolumeButton")), QStringLiteral("audio-volume-high"));
    }

    // The handle stays on the groove at both ends: it never hangs past the groove's edge.
    auto* handle = volume->property("handle").value<QQuickItem*>();
    ASSERT_TRUE(handle);
    const auto sceneRect = [](QQuickItem* item) { return item->mapRectToScene(QRectF{0, 0, item->width(), item->height()}); };
    for (const float level : {0.0f, 1.0f}) {
        SCOPED_TRACE(level);
        manager().setVolume(level);
        ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
        const QRectF groove = sceneRect(volume->property("background").value<QQuickItem*>());
        const QRectF knob = sceneRect(handle);
        EXPECT_GE(knob.left(), groove.left() - 0.01);
        EXPECT_LE(knob.right(), groove.right() + 0.01);
        EXPECT_NEAR(knob.center().x(), level == 0 ? groove.left() + 9 : groove.right() - 9, 0.5);
    }

    // Lyrics and the queue stand once on screen, in the section's toolbar, with their names and tooltips:
    // the bar offers neither while the toolbar shows them.
    const auto left = [](QQuickItem* item) { return item->mapToScene(QPointF{0, 0}).x(); };
    window->resize(1280, 800);
    QQuickItem* toolbarLyrics = visibleNamed(window->contentItem(), QStringLiteral("lyricsButton"));
    ASSERT_TRUE(toolbarLyrics);
    QQuickItem* toolbarQueue = findItem(toolbarLyrics->parentItem(), QLatin1String("queueButton"));
    ASSERT_TRUE(toolbarQueue) << "beside the lyrics button";
    ASSERT_TRUE(waitUntil(toolbarQueue, SIGNAL(visibleChanged()), [&] { return toolbarQueue->isVisible(); }));
    ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
    EXPECT_LT(left(toolbarLyrics), left(toolbarQueue));
    EXPECT_EQ(toolbarLyrics->property("text").toString(), QStringLiteral("View lyrics"));
    EXPECT_EQ(toolbarQueue->property("text").toString(), QStringLiteral("View queue"));
    EXPECT_EQ(QQmlProperty::read(toolbarQueue, QStringLiteral("ToolTip.text"), qmlContext(toolbarQueue)).toString(),
              QStringLiteral("View queue (Ctrl+I)"));
    EXPECT_FALSE(visibleNamed(bar, QStringLiteral("barLyricsButton")));
    EXPECT_FALSE(visibleNamed(bar, QStringLiteral("barQueueButton")));
    EXPECT_FALSE(visibleNamed(bar, QStringLiteral("lyricsButton")));
    EXPECT_FALSE(visibleNamed(bar, QStringLiteral("queueButton")));

    // Shuffle and repeat: off in the secondary text colour, unlike the transport beside them; on in the
    // accent with the dot; repeat one with its own symbol.
    const auto albums = store().reads().fetch<model::Album>(model::FetchRequest{model::Entity::Album, {}, QString(), 1, 0});
    ASSERT_EQ(albums.size(), 1u);
    root->appState().play(albums.front(), 0);
    ASSERT_TRUE(waitForStatus(PlaybackStatus::Playing));
    auto* shuffle = find("shuffleToggle");
    auto* repeat = find("repeatToggle");
    ASSERT_TRUE(shuffle && repeat);
    const QColor transport = iconColour(find("previousButton"));
    const QColor accent = bar->property("palette").value<QObject*>()->property("highlight").value<QColor>();
    const auto expectOff = [&](QQuickItem* toggle) {
        const QColor colour = iconColour(toggle);
        EXPECT_NE(colour, transport);
        EXPECT_NE(colour, accent);
        const QColor shown = shell::ColorScheme::blend(colour, 1.0, surface);
        EXPECT_LT(shell::ColorScheme::contrast(shown, surface), shell::ColorScheme::contrast(transport, surface));
        EXPECT_GE(shell::ColorScheme::contrast(shown, surface), 3.0) << "still a control that reads";
        EXPECT_FALSE(findItem(toggle, QLatin1String("activeDot"))->isVisible());
    };
    const auto expectOn = [&](QQuickItem* toggle) {
        EXPECT_EQ(iconColour(toggle), accent);
        EXPECT_TRUE(findItem(toggle, QLatin1String("activeDot"))->isVisible());
    };
    expectOff(shuffle);
    expectOff(repeat);
    EXPECT_EQ(iconName(repeat), QStringLiteral("media-playlist-repeat"));

    struct Mode {
        player::RepeatMode mode;
        int shown;
        const char* icon;
    };
    const Mode modes[] = {{player::RepeatMode::All, 1, "media-playlist-repeat"},
                          {player::RepeatMode::One, 2, "media-playlist-repeat-song"},
                          {player::RepeatMode::None, 0, "media-playlist-repeat"}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.icon);
        manager().setRepeatMode(m.mode);
        ASSERT_TRUE(waitUntil(bar, SIGNAL(repeatModeChanged()), [&] { return bar->property("repeatMode").toInt() == m.shown; }));
        EXPECT_EQ(iconName(repeat), QString::fromLatin1(m.icon));
        m.shown == 0 ? expectOff(repeat) : expectOn(repeat);
    }
    click(shuffle);
    ASSERT_TRUE(waitUntil(bar, SIGNAL(shufflingChanged()), [&] { return bar->property("shuffling").toBool(); }));
    expectOn(shuffle);
    click(shuffle);
    ASSERT_TRUE(waitUntil(bar, SIGNAL(shufflingChanged()), [&] { return !bar->property("shuffling").toBool(); }));
    expectOff(shuffle);
}

TEST_F(NowPlayingWindowTest, EveryControlOfTheBarShowsWholeAtTheWindowsMinimumWidth)
{
    openSignedIn();
    const auto albums = store().reads().fetch<model::Album>(model::FetchRequest{model::Entity::Album, {}, QString(), 1, 0});
    ASSERT_EQ(albums.size(), 1u);
    root->appState().play(albums.front(), 0);
    ASSERT_TRUE(waitForStatus(PlaybackStatus::Playing));

    // The volume slider and full volume wait behind the speaker at this width (below).
    const char* controls[] = {"favoriteToggle", "shuffleToggle", "previousButton", "playPauseButton",
                              "nextButton",     "repeatToggle",  "positionSlider", "muteButton"};
    for (const bool queueShown : {false, true}) {
        SCOPED_TRACE(queueShown ? "with the queue pane" : "without the queue pane");
        root->appState().setShowUpNextInspector(queueShown);
        const int narrowest = window->minimumWidth();
        window->resize(narrowest, window->height());
        auto* bar = find("nowPlayingBar");
        ASSERT_TRUE(waitUntil(bar, SIGNAL(widthChanged()), [&] { return bar->width() == narrowest; }));
        EXPECT_LE(bar->property("minimumWidth").toInt(), narrowest);
        QList<QRectF> taken;
        for (const char* name : controls) {
            SCOPED_TRACE(name);
            auto* control = find(name);
            ASSERT_TRUE(control);
            EXPECT_TRUE(shown(control));
            const QRectF rect = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
            EXPECT_GE(rect.width(), 16);
            EXPECT_GE(rect.left(), 0);
            EXPECT_LE(rect.right(), narrowest);
            for (const QRectF& other : std::as_const(taken))
                EXPECT_FALSE(rect.intersects(other)) << "overlaps another control";
            taken << rect;
        }
        // One queue button and one lyrics button, whole inside the window: the toolbar's, and the bar's
        // queue button where the compact toolbar has none.
        QQuickItem* toolbarQueue = visibleNamed(window->contentItem(), QStringLiteral("queueButton"));
        QQuickItem* barQueue = visibleNamed(bar, QStringLiteral("barQueueButton"));
        EXPECT_NE(toolbarQueue == nullptr, barQueue == nullptr) << "exactly one queue button";
        EXPECT_EQ(barQueue != nullptr, !root->sidebarModel().regular());
        for (QQuickItem* button :
             {toolbarQueue ? toolbarQueue : barQueue, visibleNamed(window->contentItem(), QStringLiteral("lyricsButton"))}) {
            ASSERT_TRUE(button);
            SCOPED_TRACE(button->objectName().toStdString());
            const QRectF rect = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            EXPECT_GE(rect.left(), 0);
            EXPECT_LE(rect.right(), narrowest);
        }
        EXPECT_FALSE(visibleNamed(bar, QStringLiteral("barLyricsButton")));

        // The title gives way (eliding) inside the track's area, before the heart.
        auto* title = find("barTitle");
        auto* area = find("currentTrack");
        ASSERT_TRUE(title && area);
        const QRectF titleRect = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
        EXPECT_LE(titleRect.right(), taken.front().left()) << "the title ends before the heart";
        EXPECT_LE(titleRect.right(), area->mapRectToScene(QRectF(0, 0, area->width(), area->height())).right());
        EXPECT_GE(title->width() + 0.5, std::min(title->implicitWidth(), 140.0)) << "the title keeps its least";

        // The speaker opens the volume slider in a popup, whole and inside the window, over no control.
        EXPECT_FALSE(shown(find("volumeSlider")));
        EXPECT_FALSE(shown(find("fullVolumeButton")));
        auto* popup = find<QObject>("volumePopup");
        ASSERT_TRUE(popup);
        click(find("muteButton"));
        ASSERT_TRUE(waitUntil(popup, SIGNAL(openedChanged()), [&] { return popup->property("opened").toBool(); }));
        ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
        auto* slider = find("volumePopupSlider");
        ASSERT_TRUE(slider && shown(slider));
        const QRectF rect = slider->mapRectToScene(QRectF(0, 0, slider->width(), slider->height()));
        EXPECT_DOUBLE_EQ(slider->property("availableWidth").toDouble(), 120.0);
        EXPECT_GE(rect.left(), 0);
        EXPECT_LE(rect.right(), narrowest);
        EXPECT_LE(rect.bottom(), bar->mapToScene(QPointF(0, 0)).y()) << "above the bar";
        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil(popup, SIGNAL(openedChanged()), [&] { return !popup->property("opened").toBool(); }));
    }
}

TEST_F(NowPlayingWindowTest, TheBarsTitleShowsWholeWhereItsAreaHasRoom)
{
    openSignedIn();
    const auto albums = store().reads().fetch<model::Album>(model::FetchRequest{model::Entity::Album, {}, QString(), 1, 0});
    ASSERT_EQ(albums.size(), 1u);
    root->appState().play(albums.front(), 0);
    ASSERT_TRUE(waitForStatus(PlaybackStatus::Playing));
    root->appState().setShowUpNextInspector(true);

    window->resize(1280, window->height());
    auto* bar = find("nowPlayingBar");
    ASSERT_TRUE(waitUntil(bar, SIGNAL(widthChanged()), [&] { return bar->width() == 1280; }));
    auto* title = find("barTitle");
    ASSERT_TRUE(title);
    ASSERT_FALSE(title->property("text").toString().isEmpty());
    EXPECT_FALSE(title->property("truncated").toBool()) << title->width() << " of " << title->implicitWidth();
    // The heart follows the title, not the far end of the area.
    auto* heart = find("favoriteToggle");
    const QRectF titleRect = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
    EXPECT_LE(heart->mapToScene(QPointF(0, 0)).x() - titleRect.right(), 8);
}

TEST_F(NowPlayingWindowTest, TheBarsSlidersStepOnceWithEachKey)
{
    openSignedIn();
    const auto albums = store().reads().fetch<model::Album>(model::FetchRequest{model::Entity::Album, {}, QString(), 1, 0});
    ASSERT_EQ(albums.size(), 1u);
    root->appState().play(albums.front(), 0);
    ASSERT_TRUE(waitForStatus(PlaybackStatus::Playing));
    manager().setVolume(0.5f);

    auto* volume = find("volumeSlider");
    ASSERT_TRUE(volume);
    volume->forceActiveFocus(Qt::TabFocusReason);
    QSignalSpy volumes(find("nowPlayingBar"), SIGNAL(adjustVolume(double)));
    struct Case {
        Qt::Key key;
        double volume;
    };
    for (const Case& c :
         {Case{Qt::Key_Right, 0.55}, Case{Qt::Key_Left, 0.5}, Case{Qt::Key_PageUp, 0.7}, Case{Qt::Key_PageDown, 0.5}}) {
        SCOPED_TRACE(c.key);
        const int before = volumes.count();
        QTest::keyClick(window, c.key);
        ASSERT_EQ(volumes.count(), before + 1);
        EXPECT_NEAR(volumes.last().first().toDouble(), c.volume, 1e-6);
        EXPECT_NEAR(root->appState().playback().outputVolume(), c.volume, 1e-6);
    }
    QAccessibleInterface* readOut = QAccessible::queryAccessibleInterface(volume);
    ASSERT_TRUE(readOut);
    EXPECT_EQ(readOut->text(QAccessible::Name), QStringLiteral("Volume 50 percent"));

    // The position: one seek per key, from where the slider shows: five seconds on, back to the start,
    // thirty on with Page Up.
    auto* position = find("positionSlider");
    position->forceActiveFocus(Qt::TabFocusReason);
    QSignalSpy seeks(find("nowPlayingBar"), SIGNAL(seek(double)));
    const double length = position->property("to").toDouble();
    ASSERT_GT(length, 12);
    const auto value = [&] { return position->property("value").toDouble(); };
    double from = value();
    ASSERT_LT(from, length - 6);
    QTest::keyClick(window, Qt::Key_Right);
    ASSERT_EQ(seeks.count(), 1);
    EXPECT_DOUBLE_EQ(seeks.last().first().toDouble(), from + 5);
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(elapsedSecondsChanged()), [&] { return manager().elapsedSeconds() >= int(from + 5); }));
    QTest::keyClick(window, Qt::Key_Home);
    ASSERT_EQ(seeks.count(), 2);
    EXPECT_DOUBLE_EQ(seeks.last().first().toDouble(), 0);
    from = value();
    QTest::keyClick(window, Qt::Key_PageUp);
    ASSERT_EQ(seeks.count(), 3);
    EXPECT_DOUBLE_EQ(seeks.last().first().toDouble(), std::min(length, from + 30));
}
