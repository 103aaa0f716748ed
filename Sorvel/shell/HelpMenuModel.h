#pragma once
// The links of the Help menu: translations, support mail, Mastodon, Bluesky and release notes, with
// dividers between the groups. An entry without an address is left out, and so is a divider that would
// open or close the menu or follow another.

#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorvel::shell {

/// The web addresses, from the build; empty ones (the default) are not shown.
struct HelpLinks {
    QUrl translations;
    QUrl mastodon;
    QUrl bluesky;
    QUrl releaseNotes;

    static HelpLinks fromBuild();
};

struct HelpEntry {
    bool divider = false;
    QString text;
    QUrl url;
    friend bool operator==(const HelpEntry&, const HelpEntry&) = default;
};

/// Pure: the menu's entries, top to bottom.
QList<HelpEntry> helpEntries(const HelpLinks& links, const std::optional<QUrl>& supportMail);

class HelpMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app")
    /// Each entry: {"divider": bool, "text": string}.
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)
public:
    HelpMenuModel(const HelpLinks& links, const std::optional<QUrl>& supportMail, QObject* parent = nullptr);

    QVariantList entries() const;
    /// Opens the entry's address with the desktop's handler.
    Q_INVOKABLE void open(int index) const;

private:
    QList<HelpEntry> m_entries;
};

} // namespace sorvel::shell
