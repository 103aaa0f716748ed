#pragma once
// A menu as a list model: entries with a kind ("action", "separator", "link"), a title, a subtitle, an
// icon, and whether they are shown, enabled and marked (checked). QML builds a Menu from it and calls trigger(row); the
// subclass decides the entries and what each does. Main thread.

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace sorvel::tracks {

struct MenuEntry {
    QString name; // the entry's id, stable for tests and object names: "download", "playNext"
    QString kind; // "action", "separator" or "link" (navigates)
    QString title;
    QString subtitle;
    QString symbol; // the icon table's symbol; empty for none
    bool visible = true;
    bool enabled = true;
    bool marked = false; // a check mark in the icon column: the state the entry toggles is on

    bool operator==(const MenuEntry&) const = default;
    static MenuEntry separator() { return MenuEntry{{}, QStringLiteral("separator"), {}, {}, {}, true, true}; }
};

/// Hides the separators that have no shown entry before or after them (up to the next separator).
std::vector<MenuEntry> tidySeparators(std::vector<MenuEntry> entries);

class MenuEntries : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a base of the menu models")
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        KindRole,
        TitleRole,
        SubtitleRole,
        SymbolRole,
        IconRole,
        VisibleRole,
        EnabledRole,
        MarkedRole
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<MenuEntry>& entries() const { return m_entries; }
    /// The entry named `name`, or none.
    const MenuEntry* entry(const QString& name) const;
    /// Runs the entry of `row` when it is shown and enabled.
    Q_INVOKABLE void trigger(int row);
    /// Runs the entry named `name` (tests, keyboard).
    Q_INVOKABLE void triggerNamed(const QString& name);

protected:
    /// Replaces the entries; separators with nothing shown after them (before the next one) are hidden.
    void setEntries(std::vector<MenuEntry> entries);
    virtual void run(const QString& name) = 0;

private:
    std::vector<MenuEntry> m_entries;
};

} // namespace sorvel::tracks
