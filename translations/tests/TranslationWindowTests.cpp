// The catalogues: English gives the counted texts their two forms, and a locale with a catalogue changes
// the texts of the real window, its counted texts taking that language's forms.

#include "testing/window/WindowFixture.h"

#include "Sorvel/app/Startup.h"
#include "Sorvel/integration/Verbs.h"
#include "Sorvel/tracks/TrackListModel.h"
#include "translations/Translations.h"

using namespace sorvel;
using namespace sorvel::app::testing;

namespace {

QString translated(const char* context, const char* text, int n) { return QCoreApplication::translate(context, text, nullptr, n); }

// Each counted text of the catalogue, read for one and for two.
TEST(EnglishCatalogue, CountedTextsTakeTheSingularForOneAndThePluralForMore)
{
    struct Case {
        const char* context;
        const char* text;
        const char* one;
        const char* two;
    };
    const Case cases[] = {
        {"AlbumPage", "%n track(s)", "1 track", "2 tracks"},
        {"AlbumsPage", "%Ln album(s)", "1 album", "2 albums"},
        {"Counts", "%n track(s)", "1 track", "2 tracks"},
        {"Counts", "%n album(s)", "1 album", "2 albums"},
        {"Duration", "%n hour(s)", "1 hour", "2 hours"},
        {"Duration", "%n minute(s)", "1 minute", "2 minutes"},
        {"Library", "%n track(s)", "1 track", "2 tracks"},
        {"SearchSuggestions", "%n album(s)", "1 album", "2 albums"},
        {"SearchSuggestions", "%n track(s)", "1 track", "2 tracks"},
        {"sorvel::tracks::PlaylistPickerModel", "%n track(s)", "1 track", "2 tracks"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(translated(c.context, c.text, 1), QString::fromUtf8(c.one)) << c.context << " " << c.text;
        EXPECT_EQ(translated(c.context, c.text, 2), QString::fromUtf8(c.two)) << c.context << " " << c.text;
    }
    // Through the code that makes the texts.
    EXPECT_EQ(tracks::trackListSummary(1, 60), QStringLiteral("1 track · 1 minute"));
    EXPECT_EQ(tracks::trackListSummary(2, 7260), QStringLiteral("2 tracks · 2 hours, 1 minute"));
    EXPECT_EQ(tracks::trackListSummary(0, 0), QStringLiteral("0 tracks · 0 minutes"));
}

class TranslationWindowTest : public WindowFixture {
protected:
    /// The items of the window whose text is `text`.
    int itemsReading(const QString& text) const { return countIn(window->contentItem(), text); }
    static int countIn(QQuickItem* item, const QString& text)
    {
        int n = item->property("text").toString() == text && item->isVisible() ? 1 : 0;
        for (QQuickItem* child : item->childItems())
            n += countIn(child, text);
        return n;
    }
};

TEST_F(TranslationWindowTest, AGermanLocaleShowsTheGermanWelcomeAndCountsInGerman)
{
    // The English catalogue is installed by the test's start, as by the app's; German goes above it.
    const QStringList installed = translations::install(QLocale{QLocale::German, QLocale::Germany});
    ASSERT_EQ(installed.size(), 2) << installed.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(installed.last(), QStringLiteral("de"));

    open();
    start();
    ASSERT_TRUE(waitForContent("signInHost"));
    EXPECT_EQ(itemsReading(QStringLiteral("Willkommen bei Sorvel")), 1);
    EXPECT_EQ(itemsReading(QStringLiteral("Welcome to Sorvel")), 0);
    // A text the German catalogue has no translation of stays English.
    EXPECT_EQ(itemsReading(QStringLiteral("What is Jellyfin?")), 1);

    // German counted texts; a counted text the German catalogue lacks falls through to English's forms.
    EXPECT_EQ(tracks::trackListSummary(1, 60), QStringLiteral("1 Titel · 1 Minute"));
    EXPECT_EQ(tracks::trackListSummary(2, 120), QStringLiteral("2 Titel · 2 Minuten"));
    EXPECT_EQ(translated("AlbumPage", "%n track(s)", 2), QStringLiteral("2 tracks"));
}

// The command line's help and errors, which are printed before any window, follow the catalogue too.
TEST(CommandLineCatalogue, AGermanLocaleGivesTheHelpAndTheOptionErrorsInGerman)
{
    ASSERT_EQ(translations::install(QLocale{QLocale::German, QLocale::Germany}).size(), 2);

    const QString help = app::usageText();
    EXPECT_TRUE(help.contains(QStringLiteral("\n\nSorvel spielt die Musikbibliotheken eines Jellyfin-Servers.\n\n")))
        << help.toStdString();
    // A text the German catalogue lacks stays English, as do the commands' texts.
    EXPECT_TRUE(help.contains(QStringLiteral("  --version        show the version and exit"))) << help.toStdString();
    EXPECT_TRUE(help.contains(integration::verbUsageText()));

    app::StartupOptions options;
    EXPECT_EQ(app::parseStartupOptions({QStringLiteral("sorvel"), QStringLiteral("--bogus")}, options),
              QStringLiteral("unbekannte Option --bogus"));
    integration::VerbCall call;
    EXPECT_EQ(integration::parseVerb({QStringLiteral("sorvel"), QStringLiteral("shuffle-all"), QStringLiteral("--bogus")}, call),
              QStringLiteral("shuffle-all kennt keine Option --bogus"));
}

} // namespace
