// Translation of a lyrics list: the button's rule, the one batch, toggling, short and failed answers
// (with a translator that answers when told); the language detector on real text; Apertium for real
// with the installed Spanish-English pair.

#include "Sorvel/nowplaying/ApertiumTranslator.h"
#include "Sorvel/nowplaying/LanguageDetector.h"
#include "Sorvel/nowplaying/LyricsModel.h"
#include "testing/AwaitTask.h"
#include "testing/CapturedLog.h"

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace sorvel;
using namespace sorvel::nowplaying;
using Row = client::TrackLyricsItem::TextRow;

namespace {

constexpr int kGuardMs = 60'000; // only keeps a broken test from hanging

// Rows 1 and 3 are blank, one empty and one of spaces. The translation tests count on these
// positions: blank lines travel in the batch but show no translation.
const std::vector<QString> kSpanish{QStringLiteral("Caminaba solo por la orilla del río"),
                                    QStringLiteral(""),
                                    QStringLiteral("La casa de mi madre tiene una ventana azul"),
                                    QStringLiteral("   "),
                                    QStringLiteral("Y todas las noches cantábamos bajo las estrellas"),
                                    QStringLiteral("Nunca olvidaré el camino que nos llevó a casa")};
const std::vector<QString> kEnglish{QStringLiteral("I walked alone along the river in the morning"),
                                    QStringLiteral("My mother's house has a window painted blue"),
                                    QStringLiteral("And every night we sang together under the stars"),
                                    QStringLiteral("I will never forget the road that brought us home")};
const std::vector<QString> kGerman{QStringLiteral("Ich ging allein am Fluss entlang, als der Morgen kam"),
                                   QStringLiteral("Das Haus meiner Mutter hat ein blaues Fenster"),
                                   QStringLiteral("Und jede Nacht sangen wir zusammen unter den Sternen"),
                                   QStringLiteral("Ich werde den Weg niemals vergessen, der uns nach Hause brachte")};

// Gives each text a start, 5 seconds apart with the first at 5 seconds, so the list counts as
// timed.
client::TrackLyricsItem itemOf(const std::vector<QString>& texts)
{
    client::TrackLyricsItem item;
    qint64 start = 0;
    for (const QString& text : texts)
        item.lyrics.push_back(Row{text, start += 50'000'000});
    return item;
}

/// Answers a batch when released: with `answers` (upper-cased lines by default) or with an error.
class FakeTranslator : public QObject, public Translator {
    Q_OBJECT
public:
    Status status(const QString& from, const QString& to) const override
    {
        // The method is const, which is why the counter is mutable.
        ++statusCalls;
        // A pair is supported when "from>to" stands in the list, so a test adds pairs by appending
        // strings such as "de>es".
        return supported.contains(from + QLatin1Char('>') + to) ? Status::Supported : Status::Unsupported;
    }
    // The arguments are taken by value because the coroutine outlives the call: references could
    // dangle by the time it resumes.
    QCoro::Task<std::vector<QString>> translate(QString, QString, std::vector<QString> lines) override
    {
        // Recorded before the first suspension, so a test can count the batches as soon as
        // toggleTranslations returns, with no answer given yet.
        batches.push_back(lines);
        // The batch stays open until the test emits released. failure and answers are read only
        // after that, so they can still be changed while it waits, as the retry in the failure
        // test does.
        co_await qCoro(this, &FakeTranslator::released);
        // The exception leaves through the awaited task, so the model meets it where it awaits the
        // answer. A failure wins over answers when both are set.
        if (failure)
            throw TranslationError(failure->toStdString());
        // Returned as they are, with no match to the number of lines, which allows an answer that
        // is too short.
        if (answers)
            co_return *answers;
        std::vector<QString> out;
        for (const QString& line : lines)
            out.push_back(line.toUpper());
        co_return out;
    }
signals:
    // One emission resumes every batch that is waiting at that moment.
    void released();

public:
    QStringList supported{QStringLiteral("es>en")};
    std::optional<std::vector<QString>> answers;
    std::optional<QString> failure;
    std::vector<std::vector<QString>> batches;
    mutable int statusCalls = 0;
};

/// Lets the pending batches answer and waits until each has ended.
void release(FakeTranslator& translator, LyricsModel* model = nullptr)
{
    // The spy has to exist before the signal is emitted, as the model may finish during the
    // emission.
    std::optional<QSignalSpy> finished;
    if (model)
        finished.emplace(model, &LyricsModel::translationFinished);
    emit translator.released();
    // Without a model there is no end to wait for, so one pass over the pending events has to do.
    if (finished)
        ASSERT_TRUE(finished->size() == 1 || finished->wait(kGuardMs));
    else
        QCoreApplication::processEvents();
}

/// An apertium in `folder` that runs the shell `script`, with one installed mode (Spanish to English).
ApertiumTranslator::Options fakeApertium(const QTemporaryDir& folder, const char* script, int limitMs)
{
    const QString path = folder.filePath(QStringLiteral("apertium"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The script becomes a real executable, so the translator goes through its normal process
    // handling.
    file.write(QByteArray("#!/bin/sh\n") + script + '\n');
    // Closing writes out the buffered text. On Linux a file still open for writing cannot be
    // executed either.
    file.close();
    // Without the execute permission the file could not be started.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(folder.path()).mkdir(QStringLiteral("modes"));
    QFile mode(folder.filePath(QStringLiteral("modes/spa-eng.mode")));
    // Opening creates the file and it stays empty: its name alone is enough for Spanish to English
    // to count as installed.
    EXPECT_TRUE(mode.open(QIODevice::WriteOnly));
    // The options hold paths into the folder, so the caller has to keep the QTemporaryDir alive as
    // long as the translator is used.
    return {path, folder.filePath(QStringLiteral("modes")), limitMs};
}

// The translation under each row, in row order; a row that shows none gives an empty string.
std::vector<QString> shown(const LyricsModel& model)
{
    std::vector<QString> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.push_back(model.data(model.index(row), LyricsModel::TranslationRole).toString());
    return out;
}

} // namespace

TEST(LanguageDetector, NamesTheLanguageOfRealLinesAndNothingForTwoWords)
{
    // The two blank lines among the Spanish ones do not get in the way of the result.
    EXPECT_EQ(LanguageDetector::detect(kSpanish), QStringLiteral("es"));
    EXPECT_EQ(LanguageDetector::detect(kEnglish), QStringLiteral("en"));
    EXPECT_EQ(LanguageDetector::detect(kGerman), QStringLiteral("de"));
    // Two words are too little to name a language, although both are Spanish. No lines and blank
    // lines also give no language, not an error.
    EXPECT_EQ(LanguageDetector::detect({QStringLiteral("la casa")}), std::nullopt);
    EXPECT_EQ(LanguageDetector::detect({}), std::nullopt);
    EXPECT_EQ(LanguageDetector::detect({QStringLiteral(""), QStringLiteral("  ")}), std::nullopt);
}

TEST(LyricsTranslation, TheButtonShowsOnlyForAnotherLanguageThatCanBeTranslated)
{
    auto translator = std::make_shared<FakeTranslator>();
    // The extra pairs separate the rules. With "en>en" supported, English into English can be
    // refused only for being the same language; with "de>es", German is a known source that still
    // lacks a way into English.
    translator->supported << QStringLiteral("en>en") << QStringLiteral("de>es");
    struct Case {
        const char* name;
        std::vector<QString> lines;
        QString target;
        bool offered;
    } cases[] = {
        {"Spanish into English", kSpanish, QStringLiteral("en"), true},
        {"German into English: no pair", kGerman, QStringLiteral("en"), false},
        {"English into English: the same language", kEnglish, QStringLiteral("en"), false},
        {"no dominant language", {QStringLiteral("la casa")}, QStringLiteral("en"), false},
        {"no target language", kSpanish, QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The model lives for one pass of the loop. In the first case it goes while its batch is
        // still waiting for an answer.
        LyricsModel model(itemOf(c.lines), {translator, c.target});
        EXPECT_EQ(model.translationOffered(), c.offered);
        model.toggleTranslations();
        EXPECT_EQ(model.showTranslations(), c.offered) << "a click without a button does nothing";
    }
    // A target language without a translator offers no button either.
    LyricsModel withoutTranslator(itemOf(kSpanish), {nullptr, QStringLiteral("en")});
    EXPECT_FALSE(withoutTranslator.translationOffered());
    EXPECT_EQ(translator->batches.size(), 1u) << "only the offered button's click asked";
    // Lets the batch of the first case run to its end. Its model no longer exists, so none is
    // passed to wait for.
    release(*translator);
}

TEST(LyricsTranslation, OneBatchThenTogglingWithoutANewRequest)
{
    auto translator = std::make_shared<FakeTranslator>();
    LyricsModel model(itemOf(kSpanish), {translator, QStringLiteral("en")});
    ASSERT_TRUE(model.translationOffered());
    // The source language is detected from the lines; nobody passes it in.
    EXPECT_EQ(model.sourceLanguage(), QStringLiteral("es"));
    // Counts the finished translations of the whole test, apart from the spy inside release.
    QSignalSpy finished(&model, &LyricsModel::translationFinished);

    model.toggleTranslations();
    EXPECT_TRUE(model.showTranslations());
    EXPECT_TRUE(model.translating()) << "the spinner while the batch runs";
    // The request goes out within the click itself, so no wait is needed here.
    ASSERT_EQ(translator->batches.size(), 1u);
    EXPECT_EQ(translator->batches.front(), kSpanish) << "every line, blank ones too, in order";
    // A vector of this size holds six empty strings, one for each row.
    EXPECT_EQ(shown(model), std::vector<QString>(kSpanish.size())) << "nothing under the lines yet";

    release(*translator, &model);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(model.translating());
    // The fake answers all six lines, and for row 3 it returns the spaces unchanged. The model
    // still leaves rows 1 and 3 empty.
    const std::vector<QString> expected{kSpanish[0].toUpper(), {}, kSpanish[2].toUpper(), {}, kSpanish[4].toUpper(),
                                        kSpanish[5].toUpper()};
    EXPECT_EQ(shown(model), expected) << "answers under the non-blank lines only";

    // Hiding empties the rows as the view sees them, but the answers are kept, which is why
    // showing them again needs no batch.
    model.toggleTranslations();
    EXPECT_FALSE(model.showTranslations());
    EXPECT_EQ(shown(model), std::vector<QString>(kSpanish.size()));
    model.toggleTranslations();
    EXPECT_EQ(shown(model), expected) << "the same answers again";
    EXPECT_EQ(translator->batches.size(), 1u) << "no new request";
}

TEST(LyricsTranslation, FewerAnswersThanLinesAndAFailure)
{
    auto translator = std::make_shared<FakeTranslator>();
    // Three answers for six lines are matched by position: the first goes to row 0, the "-" falls
    // on blank row 1 and is not shown, the third goes to row 2. Rows 3 to 5 have no answer and
    // stay empty.
    translator->answers = std::vector<QString>{QStringLiteral("I walked"), QStringLiteral("-"), QStringLiteral("The house")};
    LyricsModel shortAnswers(itemOf(kSpanish), {translator, QStringLiteral("en")});
    shortAnswers.toggleTranslations();
    release(*translator, &shortAnswers);
    EXPECT_EQ(shown(shortAnswers), (std::vector<QString>{QStringLiteral("I walked"), {}, QStringLiteral("The house"), {}, {}, {}}));

    auto failing = std::make_shared<FakeTranslator>();
    failing->failure = QStringLiteral("apertium ran longer than 30000 ms");
    LyricsModel model(itemOf(kSpanish), {failing, QStringLiteral("en")});
    // In place before the click, so whatever the failed request logs from its start is captured.
    sorvel::testing::CapturedLog log;
    model.toggleTranslations();
    release(*failing, &model);
    const auto errors = log.linesStartingWith("LyricsList", "Failed to translate: ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().text, "Failed to translate: apertium ran longer than 30000 ms");
    EXPECT_EQ(errors.front().level, spdlog::level::err);
    EXPECT_FALSE(model.translating()) << "a failure turns the translations off";
    EXPECT_FALSE(model.showTranslations());
    // Checks all captured lines, not just the error. Blank lyrics are skipped because an empty
    // string is found in any text and would fail the check every time.
    for (const auto& line : log.lines())
        for (const QString& text : kSpanish)
            if (!text.trimmed().isEmpty()) {
                EXPECT_EQ(line.text.find(text.toStdString()), std::string::npos) << "no lyric text in the log";
            }
    // The failure switched the translations off, so this click switches them on again. With no
    // answers kept, it has to send a second batch.
    model.toggleTranslations();
    EXPECT_TRUE(model.translating()) << "a click asks again";
    EXPECT_EQ(failing->batches.size(), 2u);
    // The waiting batch reads failure only when released, so clearing it now makes this batch
    // succeed; the release also ends it before the test does.
    failing->failure.reset();
    release(*failing, &model);
}

TEST(ApertiumTranslator, TranslatesSpanishIntoEnglishOnThisMachine)
{
    // Default options, so this needs an installed Apertium with the Spanish-English pair, and one
    // without German to English.
    ApertiumTranslator apertium;
    EXPECT_EQ(apertium.status(QStringLiteral("es"), QStringLiteral("en")), Translator::Status::Supported);
    // The same language twice, a pair that is not installed and an unknown code all give the same
    // status, with no error thrown.
    EXPECT_EQ(apertium.status(QStringLiteral("en"), QStringLiteral("en")), Translator::Status::Unsupported);
    EXPECT_EQ(apertium.status(QStringLiteral("de"), QStringLiteral("en")), Translator::Status::Unsupported);
    EXPECT_EQ(apertium.status(QStringLiteral("xx"), QStringLiteral("en")), Translator::Status::Unsupported);

    // An empty line and a line with a break inside are the hard cases: if the text were split
    // again at every break, later answers would move to the wrong lines.
    const auto answers = sorvel::testing::awaitTask(
        apertium.translate(QStringLiteral("es"), QStringLiteral("en"),
                           {QStringLiteral("la casa"), QString(), QStringLiteral("el perro\ncome"), QStringLiteral("mi corazón")}));
    ASSERT_EQ(answers.size(), 4u) << "one answer per line, a line's own break included";
    // Looks for one word in any case rather than the full sentence, as the wording depends on the
    // installed dictionaries.
    EXPECT_TRUE(answers[0].contains(QStringLiteral("house"), Qt::CaseInsensitive)) << answers[0].toStdString();
    EXPECT_TRUE(answers[1].trimmed().isEmpty());
    EXPECT_TRUE(answers[2].contains(QStringLiteral("dog"), Qt::CaseInsensitive)) << answers[2].toStdString();
    EXPECT_TRUE(answers[3].contains(QStringLiteral("heart"), Qt::CaseInsensitive)) << answers[3].toStdString();
    // Apertium puts an asterisk before words it does not know.
    EXPECT_FALSE(answers[3].contains(QLatin1Char('*'))) << "no unknown-word marks";
}

// Under a locale that is not installed Apertium's stages fail and it still exits 0 with no output: the
// translator runs it under one that is there, and a run that answers nothing is a failure.
TEST(ApertiumTranslator, ALocaleThatIsNotInstalledStillTranslatesAndNoOutputFails)
{
    // qgetenv returns a null array for a variable that is not set and an empty one for a variable
    // set to nothing. The isNull check below uses this to put back exactly what was there.
    const QByteArray saved = qgetenv("LC_ALL");
    // Changes the environment of the whole test process, so it has to be undone before other tests
    // run.
    qputenv("LC_ALL", "tlh_XX.UTF-8"); // generated nowhere
    ApertiumTranslator apertium;
    const auto answers =
        sorvel::testing::awaitTask(apertium.translate(QStringLiteral("es"), QStringLiteral("en"), {QStringLiteral("la casa")}));
    // Restored before the assertions: a failed ASSERT returns at once and would leave the locale
    // in place for the tests after this one.
    if (saved.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", saved);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].contains(QStringLiteral("house"), Qt::CaseInsensitive)) << answers[0].toStdString();

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The script reads all its input, writes only to the error stream and exits with 0, so the
    // exit code alone would pass for success.
    ApertiumTranslator silent(fakeApertium(folder, "cat >/dev/null\necho 'terminate called after throwing' >&2\nexit 0", 30'000));
    try {
        sorvel::testing::awaitTask(silent.translate(QStringLiteral("es"), QStringLiteral("en"), {QStringLiteral("la casa")}));
        // Reached only when the translation did not throw, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const TranslationError& e) {
        // The text from the error stream becomes part of the message, so the cause is still known
        // when the exit code says nothing.
        EXPECT_STREQ(e.what(), "apertium gave no translation: terminate called after throwing");
    }
}

TEST(ApertiumTranslator, AMissingExecutableIsUnsupportedAndARunOverTheLimitFails)
{
    // An absolute path that does not exist; the second translator below has a bare name that has
    // to be looked up on the PATH. Both report Unsupported instead of failing later in a run.
    ApertiumTranslator missing({QStringLiteral("/nonexistent/apertium"), std::nullopt, 30'000});
    EXPECT_EQ(missing.status(QStringLiteral("es"), QStringLiteral("en")), Translator::Status::Unsupported);
    ApertiumTranslator missingOnPath({QStringLiteral("sorvel-no-such-apertium"), std::nullopt, 30'000});
    EXPECT_EQ(missingOnPath.status(QStringLiteral("es"), QStringLiteral("en")), Translator::Status::Unsupported);

    // An apertium that never answers, with one installed mode, under a short limit.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // exec replaces the shell with sleep, so the process that gets stopped at the limit is the
    // sleeping one and no child is left behind. The limit of 300 ms keeps the test short.
    ApertiumTranslator stuck(fakeApertium(folder, "exec sleep 600", 300));
    // Makes sure that the pair is accepted, so the error below comes from the run and not from a
    // missing mode.
    ASSERT_EQ(stuck.status(QStringLiteral("es"), QStringLiteral("en")), Translator::Status::Supported);
    try {
        sorvel::testing::awaitTask(stuck.translate(QStringLiteral("es"), QStringLiteral("en"), {QStringLiteral("la casa")}));
        ADD_FAILURE() << "no error";
    } catch (const TranslationError& e) {
        // The message names the limit that was set, here 300, and not the time that actually
        // passed.
        EXPECT_STREQ(e.what(), "apertium ran longer than 300 ms");
    }
}

#include "LyricsTranslationTests.moc"
