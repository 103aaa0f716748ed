// The three settings panes in a window, driven by clicks and drags, over a signed-in session against
// the test server (real store, settings, Secret Service and player).

#include "testing/session/SyncFixture.h"
#include "testing/QuickTestHelpers.h"

#include "Sorvel/model/EqualizerConfiguration.h"
#include "Sorvel/playback/Playback.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/AppState.h"
#include "SorvelPlayer/SorvelPlayer.h"
#include "Sorvel/settings/SettingsPanes.h"
#include "server-client/CredentialStore.h"

#include <QAccessible>
#include <QIcon>
#include <QPalette>
#include <QQmlExpression>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

// Statically linked QML plugins have to be named in the program, or the imports in the panes and
// in the test's host window do not resolve.
Q_IMPORT_QML_PLUGIN(Sorvel_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Sorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(VSliderPlugin)

using namespace sorvel;
using namespace sorvel::settings;
using namespace sorvel::testing::quick;

namespace {

// SetUp() signs in and makes the panes' models, then a test calls show() with one pane's type name
// and drives its items, looking them up by name. Effects are checked in three places: the item,
// the stored value and, where sound is concerned, the player.
class SettingsPaneView : public session::testing::SyncFixture {
protected:
    // Qt Quick Controls takes its style when it is first loaded, so the style is set once, before
    // any test opens a window.
    static void SetUpTestSuite() { QQuickStyle::setStyle(QStringLiteral("Fusion")); }

    void SetUp() override
    {
        SyncFixture::SetUp();
        session.reset(); // the app state makes its own
        // A random service name keeps the credentials of this test apart from those of other runs
        // and of an installed application.
        service = QStringLiteral("dev.vanto.Sorvel.tests.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        session::AppStateEnvironment env;
        env.session = environment();
        env.keychainService = service;
        app = std::make_unique<session::AppState>(env);
        // Sign-in is finished before the panes are made, so their constructor already finds a
        // session and creates its controllers.
        QCoro::waitFor(app->signIn(*credentials));
        ASSERT_NE(app->sessionState(), nullptr);
        panes = std::make_unique<SettingsPanes>(*app);
    }

    void TearDown() override
    {
        // The order follows the dependencies: the window's items need the engine and the panes,
        // and the panes hold a reference to the app state. The stored credentials are removed
        // after the app state that used them is gone, so no entry stays behind in the keychain.
        window.reset();
        engine.reset();
        panes.reset();
        app.reset();
        QCoro::waitFor(client::CredentialStore{service}.remove());
        SyncFixture::TearDown();
    }

    void show(const char* pane)
    {
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component{engine.get()};
        // The pane's type name is spliced into a small host window. The models come in through a
        // required property, so creation fails without them. The height of 560 leaves 24 above and
        // below a pane of 512.
        const QByteArray host = QByteArray{R"(
import QtQuick
import QtQuick.Controls
import Sorvel.Settings
ApplicationWindow {
    id: window
    required property QtObject panes
    width: 498
    height: 560
    visible: true
    )"} + pane + R"( { x: 24; y: 24; height: 512; panes: window.panes }
}
)";
        // The source is given as data. The URL serves as the base for relative names and as the
        // place named in error messages.
        component.setData(host, QUrl{QStringLiteral("qrc:/tests/SettingsHost.qml")});
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        window.reset(qobject_cast<QQuickWindow*>(
            component.createWithInitialProperties({{QStringLiteral("panes"), QVariant::fromValue<QObject*>(panes.get())}})));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 60'000));
    }
    QQuickItem* item(const QString& name) const { return findIn(window->contentItem(), name); }
    /// The equaliser's band sliders, in the order the pane lays them out.
    QList<QQuickItem*> bandSliders() const { return findAll(window->contentItem(), QStringLiteral("bandSlider")); }

    QString service;
    std::unique_ptr<session::AppState> app;
    std::unique_ptr<SettingsPanes> panes;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace

TEST_F(SettingsPaneView, GeneralListsTheLibrariesAndSyncs)
{
    WarningGuard warnings;
    // A full sync fills the store, so there are libraries to list when the pane opens. The stored
    // completion time confirms that it ran to its end.
    QCoro::waitFor(app->sessionState()->syncManager()->sync());
    ASSERT_TRUE(settings->value(model::keys::lastSyncCompletedAt));
    persistence->flushChanges();
    show("GeneralPane");
    auto* first = item(QStringLiteral("library-0"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(item(QStringLiteral("library-1")));
    // Taken from the model, so that the store is asked about the library in the first row,
    // whichever one sorts there.
    const QString id = panes->libraries()->data(panes->libraries()->index(0), LibrariesModel::IdRole).toString();
    EXPECT_TRUE(first->property("checked").toBool());
    // The kit's check box: a 16 px rounded box, in the accent with its mark while checked, an edge on
    // the base colour while not.
    auto* box = first->property("indicator").value<QQuickItem*>();
    auto* mark = findIn(first, QStringLiteral("checkBoxMark"));
    ASSERT_TRUE(box && mark);
    // The colours are compared with the item's own palette, so the checks do not depend on fixed
    // colour values.
    const QPalette palette = first->property("palette").value<QPalette>();
    EXPECT_EQ(box->width(), 16);
    EXPECT_EQ(box->height(), 16);
    EXPECT_EQ(box->property("radius").toDouble(), 4);
    EXPECT_EQ(box->property("color").value<QColor>(), palette.color(QPalette::Highlight));
    EXPECT_TRUE(mark->isVisible());
    click(first);
    EXPECT_FALSE(first->property("checked").toBool());
    EXPECT_FALSE(store().reads().library(id)->enabled);
    EXPECT_EQ(box->property("color").value<QColor>(), palette.color(QPalette::Base));
    EXPECT_EQ(box->property("border").value<QObject*>()->property("width").toInt(), 1);
    EXPECT_FALSE(mark->isVisible());
    // The state a screen reader gets has to follow the click too, not just the drawn box.
    QAccessibleInterface* readOut = QAccessible::queryAccessibleInterface(first);
    ASSERT_TRUE(readOut);
    EXPECT_EQ(readOut->role(), QAccessible::CheckBox);
    EXPECT_FALSE(readOut->state().checked);

    auto* atStart = item(QStringLiteral("syncAtStart"));
    // "Sync now" on the switch's row, at its end.
    {
        QQuickItem* now = item(QStringLiteral("syncNow"));
        ASSERT_TRUE(atStart && now);
        // The two items can have different parents, so both rectangles are brought into scene
        // coordinates before they are compared.
        const QRectF button = now->mapRectToScene(QRectF{0, 0, now->width(), now->height()});
        const QRectF toggle = atStart->mapRectToScene(QRectF{0, 0, atStart->width(), atStart->height()});
        EXPECT_NEAR(button.center().y(), toggle.center().y(), 1.0);
        EXPECT_GE(button.left(), toggle.right());
    }
    click(atStart);
    EXPECT_TRUE(settings->value(model::keys::syncWhenAppStarts));

    auto* syncNow = item(QStringLiteral("syncNow"));
    // Connected before the click, so the end of the sync is counted even if it comes before the
    // wait begins.
    QSignalSpy finished{app->sessionState()->syncManager(), &session::SyncManager::fullSyncFinished};
    // The playlists come slowly, so the stored step outlasts its announcement; the button's state is
    // read at each change.
    fault({{"path", "Playlists"}, {"delayMs", 500}, {"count", -1}});
    // Filled in by the handler below while the sync runs. When the waits return it is over, and
    // the button and the text have changed again.
    bool disabledWhileSyncing = false;
    QString statusWhileSyncing;
    auto* status = item(QStringLiteral("syncStatus"));
    ASSERT_TRUE(status);
    // The sync awaited at the top of the test leaves no status in a pane opened after it.
    EXPECT_FALSE(status->isVisible()) << "nothing to tell before a sync";
    // The signal comes at the start and at the end of a sync. Testing syncing() keeps the readings
    // of the start from being overwritten at the end.
    QObject::connect(panes->general(), &GeneralPaneController::syncingChanged, [&] {
        if (panes->general()->syncing()) {
            disabledWhileSyncing = !syncNow->isEnabled();
            statusWhileSyncing = status->isVisible() ? status->property("text").toString() : QString();
        }
    });
    click(syncNow);
    ASSERT_TRUE(waitFor(app->sessionState()->syncManager(), SIGNAL(fullSyncFinished(sorvel::session::SyncOutcome, QString)),
                        [&] { return !finished.isEmpty(); }));
    // The manager's signal and the removal of the stored step are separate events, so the pane's
    // own state is awaited as well before the button is checked.
    ASSERT_TRUE(waitFor(panes->general(), SIGNAL(syncingChanged()), [&] { return !panes->general()->syncing(); }));
    EXPECT_TRUE(disabledWhileSyncing);
    EXPECT_TRUE(syncNow->isEnabled());
    // It showed that it ran, and shows when it finished.
    EXPECT_EQ(statusWhileSyncing, QStringLiteral("Syncing…"));
    EXPECT_TRUE(status->isVisible());
    // The time differs from run to run, so just the words before it are compared.
    EXPECT_TRUE(status->property("text").toString().startsWith(QStringLiteral("Finished at ")))
        << status->property("text").toString().toStdString();
}

TEST_F(SettingsPaneView, TheKeysMoveABandOneStepAPressAndStoreEachStep)
{
    WarningGuard warnings;
    show("EqualizerPane");
    const QList<QQuickItem*> sliders = bandSliders();
    ASSERT_EQ(sliders.size(), 6);
    // Tab reaches the bands in order; the fourth is 1 kHz.
    QQuickItem* band = sliders[3];
    // Stops as soon as the band has the focus. The limit of 20 presses ends the loop if it never
    // gets there, and the assertion then reports it.
    for (int i = 0; i < 20 && !band->hasActiveFocus(); ++i)
        QTest::keyClick(window.get(), Qt::Key_Tab);
    ASSERT_TRUE(band->hasActiveFocus());
    const auto stored = [&] { return settings->value(model::keys::equalizerConfiguration).setting.custom[3]; };
    struct Case {
        Qt::Key key;
        float gain;
        const char* spoken;
    };
    // The arrows move by 1 dB and the page keys by 3 dB. Each case starts where the one before
    // ended, so their order matters: 0, 1, 2, 3, then 3 - 3 = 0, then -1, then -1 + 3 = 2. The
    // spoken name says the sign as a word, and zero has none.
    const Case cases[] = {
        {Qt::Key_Up, 1, "1 kHz, plus 1.0 decibels"},     {Qt::Key_Up, 2, "1 kHz, plus 2.0 decibels"},
        {Qt::Key_Up, 3, "1 kHz, plus 3.0 decibels"},     {Qt::Key_PageDown, 0, "1 kHz, 0.0 decibels"},
        {Qt::Key_Down, -1, "1 kHz, minus 1.0 decibels"}, {Qt::Key_PageUp, 2, "1 kHz, plus 2.0 decibels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spoken);
        QTest::keyClick(window.get(), c.key);
        EXPECT_FLOAT_EQ(stored(), c.gain);
        EXPECT_TRUE(band->hasActiveFocus()) << "the band keeps the focus through the stored change";
        // The name contains the gain, so it has to be read anew after each press.
        QAccessibleInterface* readOut = QAccessible::queryAccessibleInterface(band);
        ASSERT_TRUE(readOut);
        EXPECT_EQ(readOut->text(QAccessible::Name).toStdString(), c.spoken);
    }
    ASSERT_TRUE(app->playback().equalizer());
    // 2 dB is where the last case left the band, and the player has to have followed the stored
    // value there.
    EXPECT_FLOAT_EQ(app->playback().equalizer()->bands()[3].gain, 2.0f);
    // A gain fills its groove from the 0 dB line to the knob; a flat band shows no fill.
    const auto fillOf = [&](QQuickItem* slider) {
        // A missing fill and a hidden one both give an empty rectangle, so a flat band passes
        // whichever way the slider draws it.
        QQuickItem* fill = findIn(slider, QStringLiteral("fill"));
        return fill && fill->isVisible() ? fill->mapRectToItem(slider, QRectF{0, 0, fill->width(), fill->height()}) : QRectF{};
    };
    {
        const QRectF raised = fillOf(band);
        // y grows downwards. At 2 dB the knob stands above the middle, so the fill has its lower
        // edge at half the slider's height and its upper edge at the knob.
        EXPECT_NEAR(raised.bottom(), band->height() / 2, 1.0) << "from the 0 dB line";
        EXPECT_NEAR(raised.top(), band->property("knobY").toDouble(), 1.0) << "up to the knob";
        EXPECT_TRUE(fillOf(sliders[0]).isEmpty()) << "a band at 0 dB";
    }
    // The wheel: one notch, one step.
    const QPoint centre = band->mapToScene(QPointF(band->width() / 2, band->height() / 2)).toPoint();
    // Qt counts wheel angles in eighths of a degree, and 120 is the usual notch of 15 degrees.
    // From 2 dB one step leads to 3 dB.
    QWheelEvent wheel(centre, window->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QGuiApplication::sendEvent(window.get(), &wheel);
    EXPECT_FLOAT_EQ(stored(), 3.0f);
    // Reset, drawn destructive, moves the slider back with the stored gains; no band shows a fill then.
    {
        QQuickItem* reset = item(QStringLiteral("resetEqualizer"));
        ASSERT_TRUE(reset);
        // Evaluated in the button's own context, where Style resolves, so the expected colour
        // comes from the style and not from a copy in the test.
        QQmlExpression negative{qmlContext(reset), reset, QStringLiteral("Style.negative")};
        EXPECT_EQ(reset->property("ink").value<QColor>(), negative.evaluate().value<QColor>());
    }
    click(item(QStringLiteral("resetEqualizer")));
    // This is the item found at the start of the test: Reset has to move the existing slider, not
    // put a new one in its place.
    EXPECT_DOUBLE_EQ(band->property("value").toDouble(), 0.0);
    for (QQuickItem* each : sliders)
        EXPECT_TRUE(fillOf(each).isEmpty());
}

TEST_F(SettingsPaneView, DraggingABandStoresItsGainWhenTheDragEnds)
{
    WarningGuard warnings;
    show("EqualizerPane");
    const QList<QQuickItem*> sliders = bandSliders();
    ASSERT_EQ(sliders.size(), 6);
    QQuickItem* slider = sliders[1];
    // Read while the band is at 0 dB. Every point of the drag is counted from here.
    const double knob = slider->property("knobY").toDouble();
    const QPoint start = slider->mapToScene({slider->width() / 2, knob}).toPoint();
    // The kit's round handle, as on every slider: 14 px at rest, 18 px under the pointer.
    QQuickItem* handle = findIn(slider, QStringLiteral("knob"));
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->width(), 14);
    EXPECT_DOUBLE_EQ(handle->property("radius").toDouble(), handle->width() / 2);
    EXPECT_NEAR(handle->mapToScene({handle->width() / 2, handle->height() / 2}).y(), start.y(), 1.0) << "centred on the knob";
    QTest::mouseMove(window.get(), start);
    // The handle need not reach its new size at once, so the test waits for the width instead of
    // reading it right after the move.
    ASSERT_TRUE(waitForProperty(handle, "width", [&] { return handle->width() == 18; }));
    EXPECT_DOUBLE_EQ(handle->property("radius").toDouble(), 9);
    // Press, moves and release are sent separately so that the state in the middle of the drag can
    // be checked. Up is towards smaller y, so 40 px upwards raises the gain.
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(window.get(), start - QPoint{0, 20});
    QTest::mouseMove(window.get(), start - QPoint{0, 40});
    // The label follows the drag; nothing is stored before the drag ends.
    EXPECT_GT(slider->property("value").toDouble(), 0.5);
    // During the drag the slider's value and the stored gain differ: above 0.5 on screen and still
    // 0 in the settings.
    EXPECT_EQ(settings->value(model::keys::equalizerConfiguration).setting.custom[1], 0.0f);
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, start - QPoint{0, 40});
    // The exact gain depends on the slider's length in pixels. The test therefore asks for more
    // than 0.5 and for the same number in the settings and in the player.
    const float stored = settings->value(model::keys::equalizerConfiguration).setting.custom[1];
    EXPECT_GT(stored, 0.5f);
    auto& playback = app->playback();
    ASSERT_TRUE(playback.equalizer());
    EXPECT_FLOAT_EQ(playback.equalizer()->bands()[1].gain, stored);

    // Off: the sliders are disabled; Reset puts every band at 0 dB and the equaliser back on.
    click(item(QStringLiteral("equalizerEnabled")));
    EXPECT_FALSE(item(QStringLiteral("bands"))->isEnabled());
    click(item(QStringLiteral("resetEqualizer")));
    EXPECT_TRUE(item(QStringLiteral("bands"))->isEnabled());
    EXPECT_TRUE(item(QStringLiteral("equalizerEnabled"))->property("checked").toBool());
    // Both the gain from the drag and the bypass from the click are gone, which leaves the default
    // configuration.
    EXPECT_EQ(settings->value(model::keys::equalizerConfiguration), (model::EqualizerConfiguration{false, {}}));
    const QList<QQuickItem*> labels = findAll(window->contentItem(), QStringLiteral("gainLabel"));
    ASSERT_EQ(labels.size(), 6);
    for (QQuickItem* label : labels)
        EXPECT_EQ(label->property("text").toString(), QStringLiteral("0.0 dB"));

    click(item(QStringLiteral("normalizationEnabled")));
    EXPECT_FALSE(settings->value(model::keys::gainNormalizationEnabled));
    // The normaliser is on by default, so one click turns it off, and the player reports that as
    // bypassed.
    EXPECT_TRUE(playback.gainNormalizerBypassed());
}

TEST_F(SettingsPaneView, TheAccountPaneTellsWhoWhereAndWhichDevice)
{
    WarningGuard warnings;
    // The account model has existed since SetUp(), so it learns of these values through the
    // settings' change signals and not by reading them at construction.
    settings->setValue(model::keys::username, QStringLiteral("Ada"));
    settings->setValue(model::keys::serverVersion, std::optional<client::ClientVersion>{client::ClientVersion{10, 9, 11}});
    show("AccountPane");
    // Answers "(hidden)" for an item that is missing or not visible, which tells a line taken away
    // from one that is shown with an empty text.
    const auto text = [&](const char* name) {
        QQuickItem* shown = item(QString::fromLatin1(name));
        return shown && shown->isVisible() ? shown->property("text").toString() : QStringLiteral("(hidden)");
    };
    EXPECT_EQ(text("accountUser"), QStringLiteral("Ada"));
    EXPECT_EQ(text("accountServerName"), QStringLiteral("(hidden)")) << "no name known yet";
    EXPECT_EQ(text("accountServer"), credentials->serverUrl.toString());
    EXPECT_EQ(text("accountServerVersion"), QStringLiteral("Jellyfin v10.9.11"));
    EXPECT_EQ(text("accountDevice"), QStringLiteral("Linux"));
    EXPECT_EQ(text("signOut"), QStringLiteral("Sign out…"));

    // The server's name, once a sync has read it, above its address.
    settings->setValue(model::keys::serverName, QStringLiteral("Ada's music"));
    EXPECT_EQ(text("accountServerName"), QStringLiteral("Ada's music"));
    QQuickItem* name = item(QStringLiteral("accountServerName"));
    QQuickItem* address = item(QStringLiteral("accountServer"));
    ASSERT_TRUE(name && address);
    // The text is right as soon as the setting is stored, but the address moves down when the
    // layout runs, so the position is awaited.
    EXPECT_TRUE(waitForProperty(address, "y", [&] { return name->y() + name->height() <= address->y(); }))
        << "the name above the address";

    // They follow the stored values; a version no longer known takes its line away.
    settings->setValue(model::keys::username, QStringLiteral("Grace"));
    // An empty optional stands for no known version. The version text becomes empty, and its line
    // has to disappear instead of showing a bare "Jellyfin".
    settings->setValue(model::keys::serverVersion, std::optional<client::ClientVersion>{});
    EXPECT_EQ(text("accountUser"), QStringLiteral("Grace"));
    EXPECT_EQ(text("accountServerVersion"), QStringLiteral("(hidden)"));
}

TEST_F(SettingsPaneView, EverySectionTitleSitsOnTheBaselineOfItsFirstLine)
{
    WarningGuard warnings;
    // The text line of an item: a control's label, else the item's own.
    const auto baseline = [](QQuickItem* shown) {
        // A control draws its label in its contentItem, so that item's baseline counts. An item
        // without such a property gives a null pointer here and is measured itself.
        if (auto* content = shown->property("contentItem").value<QQuickItem*>())
            shown = content;
        return shown->mapToScene({0, shown->baselineOffset()}).y();
    };
    // The equaliser pane has to come last, because the checks after the loop use the window it
    // leaves open.
    for (const char* pane : {"GeneralPane", "AccountPane", "EqualizerPane"}) {
        SCOPED_TRACE(pane);
        // The old window goes first: show() begins by replacing the engine, which would otherwise
        // be deleted under a window that still uses it.
        window.reset();
        show(pane);
        const QList<QQuickItem*> titles = findAll(window->contentItem(), QStringLiteral("sectionTitle"));
        // With fewer than two titles the comparison of their edges would prove nothing.
        ASSERT_GE(titles.size(), 2);
        // The right edge of the first title is the measure for the others: each must end at the
        // same x, whatever its text.
        const qreal labelEnd = titles.front()->mapToScene({titles.front()->width(), 0}).x();
        for (QQuickItem* title : titles) {
            // Relies on how a section is built: the title's parent has two children, the title
            // first and the content second, so parts[1] holds the section's lines. A third child
            // there fails the test.
            const QList<QQuickItem*> parts = title->parentItem()->childItems();
            ASSERT_EQ(parts.size(), 2);
            QQuickItem* first = nullptr;
            // Hidden children are passed over, since they show no text to align the title with.
            for (QQuickItem* child : parts[1]->childItems())
                if (!first && child->isVisible())
                    first = child;
            ASSERT_TRUE(first);
            SCOPED_TRACE(title->property("text").toString().toStdString());
            EXPECT_NEAR(baseline(title), baseline(first), 1.0);
            EXPECT_DOUBLE_EQ(title->mapToScene({title->width(), 0}).x(), labelEnd) << "one label column";
        }
    }
    // The equaliser's switch is on its section's row, the bands under it.
    QQuickItem* onOff = item(QStringLiteral("equalizerEnabled"));
    QQuickItem* bands = item(QStringLiteral("bands"));
    ASSERT_TRUE(onOff && bands);
    // Below means below the switch's lower edge, so the two may not overlap.
    EXPECT_GT(bands->mapToScene({0, 0}).y(), onOff->mapToScene({0, onOff->height()}).y());
}

TEST_F(SettingsPaneView, TheStreamCacheSizeIsChosenFromItsMenu)
{
    WarningGuard warnings;
    show("GeneralPane");
    QQuickItem* button = item(QStringLiteral("cacheLimit"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("1 GB"));
    // A combo box: its arrow shows that it opens a choice.
    QQuickItem* arrow = findIn(button, QStringLiteral("comboIndicator"));
    ASSERT_TRUE(arrow);
    EXPECT_TRUE(arrow->isVisible());
    EXPECT_EQ(arrow->width(), 16.0);
    EXPECT_GE(arrow->mapToItem(button, QPointF{0, 0}).x(),
              findIn(button, QStringLiteral("comboLabel"))->mapToItem(button, QPointF{0, 0}).x())
        << "after the choice";
    // A popup is a QObject and not an item, so it is looked up with find() and read through its
    // properties.
    auto* menu = find(window->contentItem(), QStringLiteral("cacheLimitMenu"));
    ASSERT_TRUE(menu);
    click(button);
    ASSERT_TRUE(waitForProperty(menu, "opened", [&] { return menu->property("opened").toBool(); }));
    // The entries hang under the popup's own content item, so the search starts there. Their names
    // end in the size in bytes: 1073741824 is 1 GB and 2147483648 is 2 GB.
    auto* entries = menu->property("contentItem").value<QQuickItem*>();
    QQuickItem* current = findIn(entries, QStringLiteral("cacheLimit-1073741824"));
    QQuickItem* twoGb = findIn(entries, QStringLiteral("cacheLimit-2147483648"));
    ASSERT_TRUE(current && twoGb);
    EXPECT_TRUE(current->property("checked").toBool());
    click(twoGb);
    // The menu stays visible until it has closed completely. The choice is then read from both the
    // settings and the button.
    ASSERT_TRUE(waitForProperty(menu, "visible", [&] { return !menu->property("visible").toBool(); }));
    EXPECT_EQ(settings->value(model::keys::streamCacheSizeLimit), qint64(2) << 30);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("2 GB"));
}

TEST_F(SettingsPaneView, CancelKeepsTheSessionAndSignOutEndsIt)
{
    WarningGuard warnings;
    show("AccountPane");
    // One alert serves both halves of the test. Cancel comes first because the session has to be
    // alive still for the second half.
    auto* alert = find(window->contentItem(), QStringLiteral("signOutAlert"));
    ASSERT_TRUE(alert);
    click(item(QStringLiteral("signOut")));
    // "opened" turns true when the popup has opened fully, so the click that follows meets a
    // button already in its place.
    ASSERT_TRUE(waitForProperty(alert, "opened", [&] { return alert->property("opened").toBool(); }));
    click(findIn(window->contentItem(), QStringLiteral("cancelSignOut")));
    ASSERT_TRUE(waitForProperty(alert, "visible", [&] { return !alert->property("visible").toBool(); }));
    EXPECT_NE(app->sessionState(), nullptr);

    click(item(QStringLiteral("signOut")));
    ASSERT_TRUE(waitForProperty(alert, "opened", [&] { return alert->property("opened").toBool(); }));
    click(findIn(window->contentItem(), QStringLiteral("confirmSignOut")));
    // signOut() returns before the work is done, so the test waits until the app state reports
    // that there is no session.
    ASSERT_TRUE(waitFor(app.get(), SIGNAL(sessionStateChanged()), [&] { return app->sessionState() == nullptr; }));
    // followSession() runs on the same signal and makes no controllers without a session, so the
    // General pane has none left to show.
    EXPECT_EQ(panes->general(), nullptr);
}
