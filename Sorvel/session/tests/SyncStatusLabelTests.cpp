/*
 * Checks the label that names the current sync step, at three levels. A plain function turns a
 * step into text and indicator, a model keeps the current step and reports changes, and the QML
 * component shows the model's text. The first two are tested without any QML; the last test builds
 * the real component and changes the model beneath it.
 */
#include "Sorvel/session/SyncStatusLabel.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// The QML module is linked in statically, and this reference keeps its plugin in the test program.
// Without it the import of Sorvel.Session in the last test could not be resolved.
Q_IMPORT_QML_PLUGIN(Sorvel_SessionPlugin)

using sorvel::model::ProgressState;
using sorvel::model::SyncType;
using sorvel::session::syncStatusLabelContent;
using sorvel::session::SyncStatusLabelModel;
using Kind = SyncType::Kind;

namespace {

// The label's text item, found through the visual tree (a Loader's item is not a QObject child).
QQuickItem* findText(QQuickItem* item)
{
    if (item->objectName() == QStringLiteral("syncStatusText"))
        return item;
    // Searches depth first. A branch without the item gives nullptr, and the search goes on with
    // the next sibling.
    for (QQuickItem* child : item->childItems())
        if (auto* found = findText(child))
            return found;
    return nullptr;
}

} // namespace

TEST(SyncStatusLabel, NamesTheStepAndChoosesTheIndicator)
{
    struct Case {
        SyncType value;
        const char* text;
        bool determinate;
        double progress;
    };
    // The progress is current divided by total and is not capped: 300 of 200 gives 1.5. A total of
    // 0 gives 0.0 instead of a division by zero, whether the count is 0 or 5, and the indicator is
    // still determinate.
    const Case cases[] = {
        {SyncType{Kind::ServerInfo, {}}, "Syncing server info", false, 0},
        {SyncType{Kind::Profile, {}}, "Syncing profile", false, 0},
        {SyncType{Kind::Libraries, {}}, "Syncing libraries", false, 0},
        {SyncType{Kind::RemoteEvents, {}}, "Syncing events", false, 0},
        {SyncType{Kind::Artists, ProgressState::indeterminate()}, "Syncing artists", false, 0},
        {SyncType{Kind::Artists, ProgressState::counted(50, 200)}, "Syncing artists", true, 0.25},
        {SyncType{Kind::Albums, ProgressState::counted(1, 4)}, "Syncing albums", true, 0.25},
        {SyncType{Kind::Tracks, ProgressState::counted(300, 200)}, "Syncing tracks", true, 1.5},
        {SyncType{Kind::Tracks, ProgressState::counted(0, 0)}, "Syncing tracks", true, 0.0},
        {SyncType{Kind::Tracks, ProgressState::counted(5, 0)}, "Syncing tracks", true, 0.0},
        {SyncType{Kind::Playlists, ProgressState::indeterminate()}, "Syncing playlists", false, 0},
        {SyncType{Kind::Collections, ProgressState::indeterminate()}, "Syncing collections", false, 0},
    };
    for (const auto& c : cases) {
        // The trace shows the kind as a number, so rows of the same kind, such as the three for
        // tracks, have to be told apart by the values in the failure.
        SCOPED_TRACE(int(c.value.kind));
        const auto content = syncStatusLabelContent(c.value);
        EXPECT_EQ(content.text.toStdString(), c.text);
        EXPECT_EQ(content.determinate, c.determinate);
        EXPECT_DOUBLE_EQ(content.progress, c.progress);
    }
}

TEST(SyncStatusLabel, TheModelFollowsTheStoredText)
{
    SyncStatusLabelModel model;
    int changes = 0;
    QObject::connect(&model, &SyncStatusLabelModel::changed, [&] { ++changes; });
    EXPECT_FALSE(model.active());
    // This is the stored form of a counted step: 400 of 1600 gives the 0.25 expected below.
    model.setSyncTypeJson(QStringLiteral(R"({"tracks":{"_0":{"determinate":{"current":400,"total":1600}}}})"));
    EXPECT_TRUE(model.active());
    EXPECT_EQ(model.text(), QStringLiteral("Syncing tracks"));
    EXPECT_TRUE(model.determinate());
    EXPECT_DOUBLE_EQ(model.progress(), 0.25);
    model.setSyncTypeJson(QStringLiteral(R"({"tracks":{}})")); // does not decode: no step
    EXPECT_FALSE(model.active());
    model.setSyncType(std::nullopt);
    EXPECT_FALSE(model.active());
    // Three setter calls give three signals, even though the last one clears a step that was
    // already gone.
    EXPECT_EQ(changes, 3);
}

TEST(SyncStatusLabel, ACountedStepGivesItsCountForABar)
{
    // The test's English catalogue gives the plural forms, and the locale the digit groups ("1,240").
    const QLocale before;
    // The default locale belongs to the whole process, so the last line of the test puts the old
    // one back. The checks in between are all EXPECT, which do not return early and so cannot skip
    // that line.
    QLocale::setDefault(QLocale{QLocale::English, QLocale::UnitedStates});
    struct Case {
        SyncType value;
        qint64 current;
        qint64 total;
        const char* count;
    };
    // Unlike the progress above, the count is capped at its total: 1700 of 1600 becomes 1,600 of
    // 1,600. The noun follows the total and not the current count, hence "1 of 1 artist" but "1 of
    // 2 collections".
    const Case cases[] = {
        // Before the server gave a total there is nothing to count.
        {SyncType{Kind::Tracks, ProgressState::indeterminate()}, 0, 0, ""},
        {SyncType{Kind::Libraries, {}}, 0, 0, ""},
        // The total alone: the bar starts empty, with its count.
        {SyncType{Kind::Tracks, ProgressState::counted(0, 5600)}, 0, 5600, "0 of 5,600 tracks"},
        {SyncType{Kind::Tracks, ProgressState::counted(1240, 5600)}, 1240, 5600, "1,240 of 5,600 tracks"},
        {SyncType{Kind::Artists, ProgressState::counted(1, 1)}, 1, 1, "1 of 1 artist"},
        {SyncType{Kind::Albums, ProgressState::counted(20, 300)}, 20, 300, "20 of 300 albums"},
        {SyncType{Kind::Playlists, ProgressState::counted(2, 3)}, 2, 3, "2 of 3 playlists"},
        {SyncType{Kind::Collections, ProgressState::counted(1, 2)}, 1, 2, "1 of 2 collections"},
        // A count past its total says no more than the total.
        {SyncType{Kind::Tracks, ProgressState::counted(1700, 1600)}, 1600, 1600, "1,600 of 1,600 tracks"},
        // Empty libraries: no count to give.
        {SyncType{Kind::Tracks, ProgressState::counted(0, 0)}, 0, 0, ""},
    };
    // One model goes through all rows, so each step must also replace what the row before it left:
    // the last row has to bring 1,600 back to 0.
    SyncStatusLabelModel model;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        model.setSyncType(c.value);
        EXPECT_EQ(model.current(), c.current);
        EXPECT_EQ(model.total(), c.total);
        EXPECT_EQ(model.countText().toStdString(), c.count);
    }
    model.setSyncType(std::nullopt);
    EXPECT_EQ(model.total(), 0);
    EXPECT_TRUE(model.countText().isEmpty());
    QLocale::setDefault(before);
}

TEST(SyncStatusLabel, TheComponentShowsTheText)
{
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component{&engine};
        component.setData("import QtQuick\nimport Sorvel.Session\nSyncStatusLabel { width: 300 }", QUrl{});
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // Declared before the label and therefore destroyed after it, as the label holds a plain
        // pointer to this model.
        SyncStatusLabelModel model;
        model.setSyncType(SyncType{Kind::Artists, ProgressState::counted(50, 200)});
        // Initial properties are set before the component's bindings are first evaluated, so the
        // label never exists without its model.
        std::unique_ptr<QObject> label{component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue(&model)}, {QStringLiteral("vertical"), vertical}})};
        ASSERT_TRUE(label) << component.errorString().toStdString();
        auto* text = findText(qobject_cast<QQuickItem*>(label.get()));
        ASSERT_TRUE(text);
        EXPECT_EQ(text->property("text").toString(), QStringLiteral("Syncing artists"));
        // The pointer found above is used again, so the text item has to survive the change from a
        // counted step to one without a count.
        model.setSyncType(SyncType{Kind::RemoteEvents, {}});
        EXPECT_EQ(text->property("text").toString(), QStringLiteral("Syncing events"));
    }
}
