// The lyrics window in the real app over the demo library: its Spanish track plays in real time (into the
// null sink, which keeps the clock; the WAV sink writes as fast as it can) while the window shows the synchronised lines from the test
// server, follows the position, seeks to a clicked line, and translates the lines into English on this machine.

#include "testing/window/ContrastWalk.h"
#include "testing/window/WindowFixture.h"

#include "Sorvel/model/Store.h"
#include "Sorvel/nowplaying/LyricsController.h"
#include "Sorvel/nowplaying/LyricsTimeline.h"
#include "Sorvel/playback/Playback.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/shell/ColorScheme.h"
#include "Sorvel/shell/FirstSyncController.h"
#include "Sorvel/shell/tools/FakePortal.h"
#include "SorvelPlayer/SorvelPlayer.h"

#include <QFont>
#include <QGuiApplication>
#include <QJsonArray>

using namespace sorvel;
using namespace sorvel::app;
using nowplaying::LyricsController;
using nowplaying::LyricsModel;
using nowplaying::LyricsTimeline;
using player::PlaybackStatus;

namespace {

class LyricsWindowTest : public app::testing::WindowFixture {
protected:
    QStringList serverArguments() const override { return {QStringLiteral("--demo")}; }

    void SetUp() override
    {
        WindowFixture::SetUp();
        rootOptions.lyricsLanguage = QStringLiteral("en");
    }

    playback::PlaybackManager& manager() { return root->appState().sessionState()->playbackManager(); }

    void clickIn(QQuickWindow* in, QQuickItem* item)
    {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF{item->width() / 2, item->height() / 2});
        QTest::mouseClick(in, Qt::LeftButton, {}, centre.toPoint());
    }

    /// The delegate of line `row`, or none while the list has not made it.
    QQuickItem* line(QQuickWindow* lyrics, int row) const
    {
        return findIn<QQuickItem>(lyrics, qPrintable(QStringLiteral("lyricsLine%1").arg(row)));
    }
    static QString childText(QQuickItem* item, const char* name)
    {
        auto* child = findItem(item, QLatin1String(name));
        return child ? child->property("text").toString() : QString();
    }
};

} // namespace

TEST_F(LyricsWindowTest, ShowsTheSpanishTracksLinesWhileItPlaysSeeksToAClickedLineAndTranslatesThem)
{
    open();
    signIn();
    start();
    ASSERT_TRUE(waitForContent("contentView"));
    auto* gate = window->findChild<shell::FirstSyncController*>();
    ASSERT_TRUE(gate);
    ASSERT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));

    // The lyrics button opens the window; nothing plays yet.
    clickIn(window, visibleNamed(window->contentItem(), QStringLiteral("lyricsButton")));
    QQuickWindow* lyricsWindow = find<QQuickWindow>("lyricsWindow");
    ASSERT_TRUE(lyricsWindow);
    EXPECT_EQ(lyricsWindow->title(), QStringLiteral("View lyrics"));
    EXPECT_GE(lyricsWindow->minimumWidth(), 640);
    EXPECT_GE(lyricsWindow->minimumHeight(), 480);
    LyricsController* controller = root->lyrics();
    ASSERT_TRUE(waitUntil(controller, SIGNAL(stateChanged()), [&] { return controller->state() == LyricsController::State::Fail; }));
    EXPECT_TRUE(visibleNamed(lyricsWindow->contentItem(), QStringLiteral("noLyricsLabel")));
    EXPECT_FALSE(visibleNamed(lyricsWindow->contentItem(), QStringLiteral("lyricsArtwork"))) << "black without a track";

    // The demo's Spanish track plays.
    const QString spanishId = serverIds(QStringLiteral("Audio")).front();
    const auto track = store().reads().track(spanishId);
    ASSERT_TRUE(track);
    manager().play({*track}, 0, std::nullopt);
    ASSERT_TRUE(
        waitUntil(&manager(), SIGNAL(playbackStatusChanged()), [&] { return manager().playbackStatus() == PlaybackStatus::Playing; }));
    ASSERT_TRUE(
        waitUntil(controller, SIGNAL(stateChanged()), [&] { return controller->state() == LyricsController::State::Success; }));
    LyricsModel* lyrics = controller->lyrics();
    ASSERT_TRUE(lyrics);
    const auto& lines = lyrics->item().lyrics;
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[1].text, QStringLiteral("La casa de mi madre tiene una ventana azul"));
    EXPECT_TRUE(visibleNamed(lyricsWindow->contentItem(), QStringLiteral("lyricsArtwork")));
    ASSERT_TRUE(waitUntil(lyrics, SIGNAL(currentIndexChanged()), [&] { return line(lyricsWindow, 1) != nullptr; }));
    EXPECT_EQ(childText(line(lyricsWindow, 1), "lyricsText"), lines[1].text);
    // The pause in the singing after it shows as a note, not a hole.
    ASSERT_TRUE(lines[2].text.trimmed().isEmpty());
    EXPECT_EQ(childText(line(lyricsWindow, 2), "lyricsText"), QStringLiteral("♪"));
    // The header names the track.
    EXPECT_EQ(childText(lyricsWindow->contentItem(), "lyricsTitle"), track->displayName());
    EXPECT_FALSE(childText(lyricsWindow->contentItem(), "lyricsArtist").isEmpty());
    EXPECT_TRUE(visibleNamed(lyricsWindow->contentItem(), QStringLiteral("lyricsCover")));
    // The state of a line: its text, its opacity and its weight.
    const auto lineText = [&](int row) {
        return line(lyricsWindow, row) ? findItem(line(lyricsWindow, row), QLatin1String("lyricsText")) : nullptr;
    };
    const auto isBold = [](QQuickItem* text) { return text->property("font").value<QFont>().weight() >= QFont::DemiBold; };

    // Playback reaches the first line.
    ASSERT_TRUE(waitUntil(lyrics, SIGNAL(currentIndexChanged()), [&] { return lyrics->currentIndex() >= 0; }));

    // A click on a later line seeks to the whole second before it; that line becomes current and stays in view.
    const int target = 5;
    QQuickItem* targetLine = line(lyricsWindow, target);
    ASSERT_TRUE(targetLine);
    // Still to come, it is dimmed, in the regular weight.
    ASSERT_LT(lyrics->currentIndex(), target);
    EXPECT_DOUBLE_EQ(lineText(target)->opacity(), LyricsTimeline::kComingOpacity);
    EXPECT_FALSE(isBold(lineText(target)));
    clickIn(lyricsWindow, targetLine);
    const qint64 second = *lines[target].start / 10'000'000; // the whole second the line starts in
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(elapsedSecondsChanged()), [&] { return manager().elapsedSeconds() >= second; }));
    ASSERT_TRUE(waitUntil(lyrics, SIGNAL(currentIndexChanged()), [&] { return lyrics->currentIndex() == target; }))
        << "current " << lyrics->currentIndex() << " at " << root->appState().playback().elapsedTime() << " s, status "
        << int(manager().playbackStatus()) << ", polling " << findIn<QQuickItem>(lyricsWindow, "lyricsTimer");
    EXPECT_DOUBLE_EQ(lyrics->data(lyrics->index(target), LyricsModel::OpacityRole).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(lyrics->data(lyrics->index(0), LyricsModel::OpacityRole).toDouble(), LyricsTimeline::kSungOpacity);
    // The current line reads strongest, the lines sung are dimmed and the lines to come more; every one
    // reads (4.5:1).
    {
        auto* content = findIn<QQuickItem>(lyricsWindow, "lyricsContent");
        ASSERT_TRUE(content);
        const QColor surface = lyricsWindow->color();
        const auto contrastOf = [&](int row) {
            QQuickItem* item = line(lyricsWindow, row);
            if (!item)
                return 0.0;
            QQuickItem* text = findItem(item, QLatin1String("lyricsText"));
            QVariant emphasis;
            QMetaObject::invokeMethod(content, "emphasis", Q_RETURN_ARG(QVariant, emphasis),
                                      Q_ARG(QVariant, lyrics->data(lyrics->index(row), LyricsModel::OpacityRole)));
            const QColor shown = shell::ColorScheme::blend(text->property("color").value<QColor>(), emphasis.toDouble(), surface);
            return shell::ColorScheme::contrast(shown, surface);
        };
        const double sung = contrastOf(target - 1), current = contrastOf(target), coming = contrastOf(target + 1);
        EXPECT_GT(current, sung);
        EXPECT_GT(sung, coming) << "the lines to come step back furthest";
        EXPECT_GE(sung, 4.5);
        EXPECT_GE(coming, 4.5);
        // The current line is the strongest by its weight.
        EXPECT_TRUE(isBold(lineText(target)));
        EXPECT_FALSE(isBold(lineText(target - 1)));
        EXPECT_FALSE(isBold(lineText(target + 1)));
    }
    auto* list = findIn<QQuickItem>(lyricsWindow, "lyricsList");
    ASSERT_TRUE(list);
    const auto inView = [&] {
        QQuickItem* current = line(lyricsWindow, target);
        if (!current)
            return false;
        const QPointF top = current->mapToItem(list, QPointF{0, 0});
        return top.y() >= 0 && top.y() + current->height() <= list->height();
    };
    ASSERT_TRUE(waitUntil(list, SIGNAL(contentYChanged()), inView));
    // The scroll ends with the current line a little above the middle of the window.
    const auto share = [&] {
        QQuickItem* current = line(lyricsWindow, target);
        return current ? current->mapToScene(QPointF{0, current->height() / 2}).y() / lyricsWindow->height() : 0.0;
    };
    ASSERT_TRUE(waitUntil(list, SIGNAL(contentYChanged()), [&] { return share() >= 0.35 && share() <= 0.40; })) << share();

    // The translation button is a toolbar button of the header, named by its tooltip.
    {
        QQuickItem* button = visibleNamed(lyricsWindow->contentItem(), QStringLiteral("translateButton"));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->height(), 28.0);
        EXPECT_EQ(button->width(), 28.0);
        EXPECT_FALSE(button->property("checked").toBool());
        EXPECT_EQ(button->property("text").toString(), QStringLiteral("Translate lyrics"));
        EXPECT_LT(button->mapToScene(QPointF{0, 0}).y(), list->mapToScene(QPointF{0, 0}).y()) << "above the lines";
    }

    // Translation: a click shows the spinner, then English lines under the Spanish ones.
    QQuickItem* translate = visibleNamed(lyricsWindow->contentItem(), QStringLiteral("translateButton"));
    ASSERT_TRUE(translate) << "Spanish lyrics under an English locale";
    clickIn(lyricsWindow, translate);
    EXPECT_TRUE(lyrics->showTranslations());
    EXPECT_TRUE(translate->property("checked").toBool()) << "the button shows it is on";
    ASSERT_TRUE(waitUntil(lyrics, SIGNAL(translationChanged()), [&] { return !lyrics->translating(); }));
    ASSERT_TRUE(waitUntil(list, SIGNAL(contentYChanged()), [&] { return line(lyricsWindow, 1) != nullptr; }));
    EXPECT_TRUE(lyrics->translationShown(1).contains(QStringLiteral("house"), Qt::CaseInsensitive))
        << lyrics->translationShown(1).toStdString();
    EXPECT_EQ(lyrics->translationShown(2), QString()) << "no translation under the empty line";
    EXPECT_EQ(childText(line(lyricsWindow, 1), "lyricsTranslation"), lyrics->translationShown(1));
    // A translation sits close under its line, secondary and in the regular weight; the pairs stand apart.
    ASSERT_TRUE(waitUntil(list, SIGNAL(contentYChanged()), [&] { return line(lyricsWindow, 0) && line(lyricsWindow, 1); }));
    {
        const auto box = [&](int row, const char* name) {
            QQuickItem* item = findItem(line(lyricsWindow, row), QLatin1String(name));
            return item ? item->mapRectToScene(QRectF{0, 0, item->width(), item->height()}) : QRectF{};
        };
        QQuickItem* translation = findItem(line(lyricsWindow, 0), QLatin1String("lyricsTranslation"));
        ASSERT_TRUE(translation && translation->isVisible());
        EXPECT_FALSE(isBold(translation));
        EXPECT_LT(translation->opacity(), 1.0);
        const QRectF first = box(0, "lyricsText"), under = box(0, "lyricsTranslation"), next = box(1, "lyricsText");
        EXPECT_LE(under.top() - first.bottom(), 4.0) << "a pair is tight";
        EXPECT_GE(next.top() - under.top(), 40.0) << "pairs stand apart";
        EXPECT_GE(next.top() - under.bottom(), 3 * (under.top() - first.bottom()));
    }
    clickIn(lyricsWindow, visibleNamed(lyricsWindow->contentItem(), QStringLiteral("translateButton")));
    EXPECT_EQ(lyrics->translationShown(1), QString()) << "a second click hides them";

    manager().yield(playback::PlayerCommand::pause());
    manager().waitForCommands();
    lyricsWindow->close();
}

TEST_F(LyricsWindowTest, PausedAtALateLineATapOnAnEarlyLineMarksThatLine)
{
    // Fifty lines: ten in the first second, line 10 from 2 s to 3 s, lines 11 to 40 every 0.2 s from 3 s
    // (line 40 from 8.8 s to 10 s), then the rest.
    const QString trackId = serverIds(QStringLiteral("Audio")).front();
    QJsonArray lines;
    for (int i = 0; i < 50; ++i) {
        const qint64 start = i < 10    ? (i + 1) * 1'000'000
                             : i == 10 ? 20'000'000
                             : i <= 40 ? 30'000'000 + qint64(i - 11) * 2'000'000
                                       : 100'000'000 + qint64(i - 41) * 1'000'000;
        lines.append(QJsonObject{{QStringLiteral("text"), QStringLiteral("line %1").arg(i)}, {QStringLiteral("start"), start}});
    }
    server->control(QStringLiteral("/__control/items/lyrics"), {{QStringLiteral("id"), trackId}, {QStringLiteral("lines"), lines}});
    openSynced();
    clickIn(window, visibleNamed(window->contentItem(), QStringLiteral("lyricsButton")));
    QQuickWindow* lyricsWindow = find<QQuickWindow>("lyricsWindow");
    ASSERT_TRUE(lyricsWindow);

    const auto track = store().reads().track(trackId);
    ASSERT_TRUE(track);
    manager().play({*track}, 0, std::nullopt);
    ASSERT_TRUE(
        waitUntil(&manager(), SIGNAL(playbackStatusChanged()), [&] { return manager().playbackStatus() == PlaybackStatus::Playing; }));
    LyricsController* controller = root->lyrics();
    ASSERT_TRUE(
        waitUntil(controller, SIGNAL(stateChanged()), [&] { return controller->state() == LyricsController::State::Success; }));
    LyricsModel* lyrics = controller->lyrics();
    ASSERT_TRUE(lyrics);
    ASSERT_EQ(lyrics->rowCount(), 50);
    const auto reach = [&](PlaybackStatus status) {
        manager().waitForCommands();
        return waitUntil(&manager(), SIGNAL(playbackStatusChanged()), [&] { return manager().playbackStatus() == status; });
    };
    // Paused, then a seek inside line 40: a paused player stays paused where a seek lands, so no line
    // passes while the test waits.
    manager().yield(playback::PlayerCommand::pause());
    ASSERT_TRUE(reach(PlaybackStatus::Paused));
    manager().yield(playback::PlayerCommand::seek(8.9));
    ASSERT_TRUE(waitUntil(lyrics, SIGNAL(currentIndexChanged()), [&] { return lyrics->currentIndex() == 40; }))
        << "current " << lyrics->currentIndex();
    ASSERT_TRUE(reach(PlaybackStatus::Paused));

    // The tap a click on line 10 makes: a seek to 2 s. The read it causes finds line 10 at once, not
    // the line before the last one.
    lyrics->tap(10);
    ASSERT_TRUE(waitUntil(lyrics, SIGNAL(currentIndexChanged()), [&] { return lyrics->currentIndex() != 40; }));
    EXPECT_EQ(lyrics->currentIndex(), 10) << "not one line back";
    manager().yield(playback::PlayerCommand::pause());
    manager().waitForCommands();
    lyricsWindow->close();
}

namespace {

/// The lyrics window under a stand-in desktop portal, which turns it light or dark live.
class LyricsLookTest : public LyricsWindowTest {
protected:
    void SetUp() override
    {
        LyricsWindowTest::SetUp();
        portalService = useOwnPortal();
    }
    /// Opens the lyrics window from the main window and waits until it has the keyboard.
    QQuickWindow* openLyrics()
    {
        QMetaObject::invokeMethod(window, "showLyricsWindow");
        auto* lyrics = find<QQuickWindow>("lyricsWindow");
        if (!lyrics)
            return nullptr;
        lyrics->requestActivate();
        waitUntil(qApp, SIGNAL(focusWindowChanged(QWindow*)), [&] { return QGuiApplication::focusWindow() == lyrics; });
        return lyrics->isVisible() ? lyrics : nullptr;
    }
    /// Closing hides the window, and the app then lets it go (at once, or later): either shows that it
    /// closed.
    static bool waitForClosed(const QPointer<QQuickWindow>& watched)
    {
        if (!watched)
            return true;
        return waitUntil(watched.data(), SIGNAL(destroyed()), [&] { return !watched || !watched->isVisible(); });
    }
    /// Waits until every line the list has made is drawn at its line's opacity (the change is animated).
    void waitForSettledLines(QQuickWindow* lyrics, LyricsModel* model)
    {
        for (int row = 0; row < model->rowCount(); ++row) {
            QQuickItem* item = line(lyrics, row);
            QQuickItem* text = item ? findItem(item, QLatin1String("lyricsText")) : nullptr;
            if (!text)
                continue;
            const double wanted = model->data(model->index(row), LyricsModel::OpacityRole).toDouble();
            ASSERT_TRUE(waitUntil(text, SIGNAL(opacityChanged()), [&] { return qFuzzyCompare(text->opacity(), wanted); }))
                << "line " << row << " at " << text->opacity();
        }
    }
    /// Over white and over black artwork, every text of the window reads at 4.5:1, the lines sung and to
    /// come too.
    void expectReadableOverAnyArtwork(QQuickWindow* lyrics, const char* scheme)
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(lyrics));
        for (const QColor artwork : {QColor{Qt::white}, QColor{Qt::black}}) {
            SCOPED_TRACE(std::string(scheme) + " over " + artwork.name().toStdString());
            app::testing::ContrastWalk walk{lyrics, artwork};
            const auto found = walk.run();
            EXPECT_GE(walk.texts(), 6) << "the header and the lines were seen";
            for (const auto& each : found)
                ADD_FAILURE() << each.what.toStdString() << " at " << each.ratio << ":1";
        }
    }

    QString portalService;
};

} // namespace

// The header is a toolbar: a close button at its leading edge, the track, a compact transport; the
// close button and Escape close the window, play/pause pauses and plays; the lines sit in a centred
// column and read in light and dark over any artwork.
TEST_F(LyricsLookTest, TheHeaderClosesAndPlaysOrPausesAndTheLinesReadInLightAndDark)
{
    shell::tools::FakePortal portal{2, shell::tools::FakePortal::Options{false, portalService}};
    ASSERT_TRUE(portal.running());
    openSynced();
    ASSERT_TRUE(waitForPortalScheme(false));

    // Nothing plays: the header offers the way out all the same.
    QPointer<QQuickWindow> lyricsWindow = openLyrics();
    ASSERT_TRUE(lyricsWindow);
    QQuickItem* header = visibleNamed(lyricsWindow->contentItem(), QStringLiteral("lyricsHeader"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->height(), 44.0) << "as high as the main window's toolbar";
    QQuickItem* close = visibleNamed(lyricsWindow->contentItem(), QStringLiteral("lyricsClose"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->width(), 28.0);
    EXPECT_LT(close->mapToScene(QPointF{0, 0}).x(), 16.0) << "at the leading edge";
    clickIn(lyricsWindow, close);
    ASSERT_TRUE(waitForClosed(lyricsWindow)) << "the close button closes the window";

    // Escape closes it too.
    lyricsWindow = openLyrics();
    ASSERT_TRUE(lyricsWindow);
    QTest::keyClick(lyricsWindow, Qt::Key_Escape);
    ASSERT_TRUE(waitForClosed(lyricsWindow)) << "Escape closes the window";

    // The Spanish track plays; the transport pauses and plays it.
    const auto track = store().reads().track(serverIds(QStringLiteral("Audio")).front());
    ASSERT_TRUE(track);
    manager().play({*track}, 0, std::nullopt);
    const auto reach = [&](PlaybackStatus status) {
        manager().waitForCommands();
        return waitUntil(&manager(), SIGNAL(playbackStatusChanged()), [&] { return manager().playbackStatus() == status; });
    };
    ASSERT_TRUE(reach(PlaybackStatus::Playing));
    lyricsWindow = openLyrics();
    ASSERT_TRUE(lyricsWindow);
    EXPECT_TRUE(visibleNamed(lyricsWindow->contentItem(), QStringLiteral("lyricsCover")));
    QQuickItem* playPause = visibleNamed(lyricsWindow->contentItem(), QStringLiteral("lyricsPlayPause"));
    ASSERT_TRUE(playPause);
    EXPECT_TRUE(playPause->isEnabled());
    EXPECT_EQ(playPause->property("text").toString(), QStringLiteral("Pause"));
    clickIn(lyricsWindow, playPause);
    ASSERT_TRUE(reach(PlaybackStatus::Paused)) << "play/pause pauses";
    ASSERT_TRUE(
        waitUntil(playPause, SIGNAL(textChanged()), [&] { return playPause->property("text").toString() == QLatin1String("Play"); }));
    clickIn(lyricsWindow, playPause);
    ASSERT_TRUE(reach(PlaybackStatus::Playing)) << "and plays again";
    clickIn(lyricsWindow, playPause);
    ASSERT_TRUE(reach(PlaybackStatus::Paused));

    // Paused inside line 5: lines sung, the current line and lines to come stand still.
    LyricsController* controller = root->lyrics();
    ASSERT_TRUE(
        waitUntil(controller, SIGNAL(stateChanged()), [&] { return controller->state() == LyricsController::State::Success; }));
    LyricsModel* lyrics = controller->lyrics();
    ASSERT_TRUE(lyrics);
    const int target = 5;
    const auto& lines = lyrics->item().lyrics;
    ASSERT_GT(int(lines.size()), target + 1);
    manager().yield(playback::PlayerCommand::seek(double(*lines[target].start) / 1e7 + 0.1));
    ASSERT_TRUE(waitUntil(lyrics, SIGNAL(currentIndexChanged()), [&] { return lyrics->currentIndex() == target; }))
        << "current " << lyrics->currentIndex();
    ASSERT_TRUE(reach(PlaybackStatus::Paused));
    ASSERT_NO_FATAL_FAILURE(waitForSettledLines(lyricsWindow, lyrics));

    // The column: at most 720 wide, centred, at least 48 from the window's sides.
    {
        QQuickItem* text = findItem(line(lyricsWindow, target), QLatin1String("lyricsText"));
        ASSERT_TRUE(text);
        const QRectF box = text->mapRectToScene(QRectF{0, 0, text->width(), text->height()});
        EXPECT_LE(box.width(), 720.0);
        EXPECT_GE(box.left(), 48.0);
        EXPECT_LE(box.right(), lyricsWindow->width() - 48.0);
        EXPECT_NEAR(box.center().x(), lyricsWindow->width() / 2.0, 1.0) << "centred";
    }

    ASSERT_NO_FATAL_FAILURE(expectReadableOverAnyArtwork(lyricsWindow, "light"));
    ASSERT_TRUE(portal.setScheme(1));
    ASSERT_TRUE(waitForPortalScheme(true));
    ASSERT_NO_FATAL_FAILURE(expectReadableOverAnyArtwork(lyricsWindow, "dark"));
    lyricsWindow->close();
}
