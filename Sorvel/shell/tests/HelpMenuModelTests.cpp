// The Help menu's entries: the fixed order, and what goes when an address is missing.

#include "Sorvel/shell/HelpMenuModel.h"

#include <gtest/gtest.h>

using namespace sorvel::shell;

namespace {

// Checks the Help menu at two levels: the plain list that helpEntries() builds from the links and
// the optional mail address, and HelpMenuModel, which offers the same list as variants. shown()
// flattens a list to its texts, with "--" for a divider, so one comparison covers order, omissions
// and dividers. Addresses are compared separately, against the full list.
QStringList shown(const QList<HelpEntry>& entries)
{
    QStringList lines;
    for (const auto& entry : entries)
        lines << (entry.divider ? QStringLiteral("--") : entry.text);
    return lines;
}

const HelpLinks allLinks{
    QUrl{QStringLiteral("https://translate.example.org/sorvel")}, QUrl{QStringLiteral("https://mastodon.example.org/@sorvel")},
    QUrl{QStringLiteral("https://bsky.example.org/sorvel")}, QUrl{QStringLiteral("https://sorvel.example.org/releases")}};
const QUrl mail{QStringLiteral("mailto:help@example.org?subject=Sorvel%20support")};

TEST(HelpMenuModel, EntriesKeepTheirOrderAndLeaveOutThoseWithoutAnAddress)
{
    // A divider stands only between two groups that both have entries. With just the mail address
    // the first group has one entry and no divider follows it.
    const struct {
        const char* name;
        HelpLinks links;
        std::optional<QUrl> mail;
        QStringList expected;
    } cases[] = {
        {"everything",
         allLinks,
         mail,
         {"Improve translations", "Contact support", "--", "Mastodon", "Bluesky", "--", "View release notes"}},
        {"no mail address", allLinks, std::nullopt, {"Improve translations", "--", "Mastodon", "Bluesky", "--", "View release notes"}},
        {"only the mail address (the default build)", HelpLinks{}, mail, {"Contact support"}},
        {"no translations, no mail: no empty group",
         HelpLinks{{}, allLinks.mastodon, allLinks.bluesky, allLinks.releaseNotes},
         std::nullopt,
         {"Mastodon", "Bluesky", "--", "View release notes"}},
        {"nothing at all", HelpLinks{}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(helpEntries(c.links, c.mail)), c.expected);
    }
}

TEST(HelpMenuModel, EveryLinkCarriesItsOwnAddress)
{
    const auto entries = helpEntries(allLinks, mail);
    // The empty URLs at positions 2 and 5 belong to the dividers, which count as entries but carry
    // no address.
    const QList<QUrl> expected{allLinks.translations, mail, {}, allLinks.mastodon, allLinks.bluesky, {}, allLinks.releaseNotes};
    QList<QUrl> urls;
    for (const auto& entry : entries)
        urls << entry.url;
    EXPECT_EQ(urls, expected);
    HelpMenuModel model{allLinks, mail};
    // Two entries, a divider, two entries, a divider and one entry make 7, so index 2 is the first
    // divider.
    EXPECT_EQ(model.entries().size(), 7);
    EXPECT_EQ(model.entries().at(2).toMap().value(QStringLiteral("divider")).toBool(), true);
}

} // namespace
