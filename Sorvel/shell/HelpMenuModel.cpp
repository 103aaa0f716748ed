/*
 * Builds the Help menu's rows from the configured addresses and opens the one picked. Build
 * strings pass through webAddress(), which turns unusable ones into empty URLs; helpEntries() then
 * drops rows with empty URLs and tidies the dividers. The model keeps that result unchanged, so a
 * row's index in entries() is also the index open() expects.
 */
#include "Sorvel/shell/HelpMenuModel.h"

#include "SorvelLog/Log.h"

#include <QDesktopServices>

namespace sorvel::shell {
namespace {

// A build setting that is not an absolute web address is treated as missing.
QUrl webAddress(const char* text, const char* what)
{
    QUrl url{QString::fromUtf8(text), QUrl::StrictMode};
    // An empty setting is an ordinary way to leave a link out, so it returns without the warning
    // below.
    if (QByteArrayView{text}.isEmpty())
        return {};
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) || url.host().isEmpty()) {
        log::logger("HelpMenu")->warn("ignoring the {} address: not a web address", what);
        return {};
    }
    return url;
}

} // namespace

HelpLinks HelpLinks::fromBuild()
{
    // Positional initialisation: the order must match the fields of HelpLinks.
    return HelpLinks{webAddress(SORVEL_TRANSLATIONS_URL, "translations"), webAddress(SORVEL_MASTODON_URL, "Mastodon"),
                     webAddress(SORVEL_BLUESKY_URL, "Bluesky"), webAddress(SORVEL_RELEASE_NOTES_URL, "release notes")};
}

QList<HelpEntry> helpEntries(const HelpLinks& links, const std::optional<QUrl>& supportMail)
{
    const QList<HelpEntry> all{
        {true, {}, {}},
        {false, QObject::tr("Improve translations"), links.translations},
        {false, QObject::tr("Contact support"), supportMail.value_or(QUrl{})},
        {true, {}, {}},
        {false, QObject::tr("Mastodon"), links.mastodon},
        {false, QObject::tr("Bluesky"), links.bluesky},
        {true, {}, {}},
        {false, QObject::tr("View release notes"), links.releaseNotes},
    };
    QList<HelpEntry> entries;
    for (const auto& entry : all) {
        if (entry.divider) {
            // With only support mail and release notes set, the first divider is skipped because
            // the list is empty, the second follows the mail row, and the third is skipped because
            // a divider is already last: three entries remain.
            if (!entries.isEmpty() && !entries.back().divider)
                entries.push_back(entry);
        } else if (!entry.url.isEmpty()) {
            entries.push_back(entry);
        }
    }
    // Without release notes the last kept entry can be a divider. The loop never keeps two in a
    // row, so one removal is enough.
    if (!entries.isEmpty() && entries.back().divider)
        entries.pop_back();
    return entries;
}

HelpMenuModel::HelpMenuModel(const HelpLinks& links, const std::optional<QUrl>& supportMail, QObject* parent)
    : QObject{parent}
    , m_entries{helpEntries(links, supportMail)}
{
}

QVariantList HelpMenuModel::entries() const
{
    QVariantList list;
    for (const auto& entry : m_entries)
        list.push_back(QVariantMap{{QStringLiteral("divider"), entry.divider}, {QStringLiteral("text"), entry.text}});
    return list;
}

void HelpMenuModel::open(int index) const
{
    // Dividers take up an index too, so they are refused here along with indexes out of range.
    if (index < 0 || index >= m_entries.size() || m_entries[index].divider)
        return;
    QDesktopServices::openUrl(m_entries[index].url);
}

} // namespace sorvel::shell
