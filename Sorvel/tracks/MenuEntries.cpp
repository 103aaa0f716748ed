/*
 * Serves a flat list of menu entries to a view and runs the one the user picks. setEntries() takes
 * a whole new list, settles which separators show and tells the view what changed. Picks by row or
 * by name both end in trigger(), which passes the entry's name to run().
 */
#include "Sorvel/tracks/MenuEntries.h"

#include "Sorvel/shell/IconTable.h"

namespace sorvel::tracks {

int MenuEntries::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(m_entries.size()); }

QVariant MenuEntries::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MenuEntry& e = m_entries[static_cast<std::size_t>(index.row())];
    switch (role) {
    case NameRole: return e.name;
    case KindRole: return e.kind;
    case Qt::DisplayRole:
    case TitleRole: return e.title;
    case SubtitleRole: return e.subtitle;
    case SymbolRole: return e.symbol;
    case IconRole: return e.symbol.isEmpty() ? QString{} : shell::IconTable::iconName(e.symbol);
    case VisibleRole: return e.visible;
    case EnabledRole: return e.enabled;
    case MarkedRole: return e.marked;
    default: return {};
    }
}

QHash<int, QByteArray> MenuEntries::roleNames() const
{
    return {{NameRole, "name"},         {KindRole, "kind"},      {TitleRole, "title"},
            {SubtitleRole, "subtitle"}, {SymbolRole, "symbol"},  {IconRole, "iconName"},
            {VisibleRole, "shown"},     {EnabledRole, "active"}, {MarkedRole, "marked"}};
}

// The pointer leads into m_entries, so don't keep it across setEntries().
const MenuEntry* MenuEntries::entry(const QString& name) const
{
    for (const auto& e : m_entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

void MenuEntries::trigger(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // A copy, so the name stays valid even if run() leads to the entries being replaced.
    const MenuEntry e = m_entries[static_cast<std::size_t>(row)];
    if (e.kind != QLatin1String("separator") && e.visible && e.enabled)
        run(e.name);
}

void MenuEntries::triggerNamed(const QString& name)
{
    // The first entry of that name decides: if it is hidden or disabled, nothing runs. An unknown
    // name does nothing.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name == name)
            return trigger(static_cast<int>(i));
}

// Shows a separator only if a visible entry precedes it and another follows before the next
// separator. With visible A, separator, hidden B, separator, visible C, the first separator is
// hidden and the second shown, leaving one line between A and C.
std::vector<MenuEntry> tidySeparators(std::vector<MenuEntry> entries)
{
    bool shownBefore = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind != QLatin1String("separator")) {
            shownBefore = shownBefore || entries[i].visible;
            continue;
        }
        bool shownAfter = false;
        for (std::size_t j = i + 1; j < entries.size() && entries[j].kind != QLatin1String("separator"); ++j)
            shownAfter = shownAfter || entries[j].visible;
        entries[i].visible = shownBefore && shownAfter;
    }
    return entries;
}

void MenuEntries::setEntries(std::vector<MenuEntry> entries)
{
    entries = tidySeparators(std::move(entries));
    // With an equal count, rows are compared by position and only the differing ones are
    // announced, so the view keeps its other rows. A changed count resets the model.
    if (entries.size() == m_entries.size()) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (!(entries[i] == m_entries[i])) {
                m_entries[i] = entries[i];
                emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
            }
        return;
    }
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

} // namespace sorvel::tracks
