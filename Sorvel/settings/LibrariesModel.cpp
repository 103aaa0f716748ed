/*
 * Lists the stored libraries as a flat Qt model, sorted by sort name, each with a flag that can be
 * switched. A store change that touches the libraries table reads them all again, and reload()
 * then works out whether the views need a full reset or only updates of single rows. A switch is
 * written to the store before the row takes it; if that fails, an error text is kept for the view
 * until it is cleared.
 */
#include "Sorvel/settings/LibrariesModel.h"

#include "Sorvel/model/PersistenceManager.h"
#include "SorvelLog/Log.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace sorvel::settings {

LibrariesModel::LibrariesModel(model::PersistenceManager& persistence, QObject* parent)
    : QAbstractListModel{parent}
    , m_persistence{persistence}
    , m_log{log::logger("GeneralSettingsWindow")}
{
    connect(&m_persistence, &model::PersistenceManager::tablesChanged, this, &LibrariesModel::storeChanged);
    reload();
}

LibrariesModel::~LibrariesModel() = default;

int LibrariesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant LibrariesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
    switch (role) {
    case IdRole: return row.id;
    case Qt::DisplayRole:
    case NameRole: return row.name;
    case EnabledRole: return row.enabled;
    default: return {};
    }
}

QHash<int, QByteArray> LibrariesModel::roleNames() const
{
    return {{IdRole, "libraryId"}, {NameRole, "name"}, {EnabledRole, "libraryEnabled"}};
}

void LibrariesModel::storeChanged(const model::StoreChange& change)
{
    if (change.touches({QStringLiteral("libraries")}))
        reload();
}

void LibrariesModel::reload()
{
    // Everything is read into locals first, so a failed read leaves the rows shown so far in
    // place.
    std::vector<Row> rows;
    std::vector<QString> keys;
    try {
        for (const auto& library : m_persistence.store().reads().libraries()) {
            if (!library.id)
                continue;
            rows.push_back({*library.id, library.name.value_or(QStringLiteral("N/A")), library.enabled});
            // Keys run parallel to rows, one per index. A library with neither name is shown as
            // "N/A" but has an empty key, so it sorts to the front.
            keys.push_back(library.sortName.value_or(library.name.value_or(QString{})));
        }
    } catch (const std::exception& e) {
        SLOG(m_log, error, "libraries could not be read", {{"error", e.what()}});
        return;
    }
    // Indices are sorted instead of rows, because the comparison needs the separate keys: keys
    // "b", "A" give the order 1, 0.
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The C locale compares plain code points and ignores the numeric mode, so it sorts as English.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale{QLocale::English, QLocale::UnitedStates};
    QCollator collator{locale};
    // Digits compare as numbers, so "Library 2" comes before "Library 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return collator.compare(keys[a], keys[b]) < 0; });
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (std::size_t i : order)
        sorted.push_back(rows[i]);

    // The lengths are compared too, so a library added or removed, or a changed order, counts as
    // different rows.
    const bool sameRows = std::equal(sorted.begin(), sorted.end(), m_rows.begin(), m_rows.end(),
                                     [](const Row& a, const Row& b) { return a.id == b.id; });
    if (!sameRows) {
        beginResetModel();
        m_rows = std::move(sorted);
        endResetModel();
        return;
    }
    // The ids match position by position here, so changed names and flags can be updated in place,
    // without the reset that would make views rebuild their items.
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i].name != m_rows[i].name || sorted[i].enabled != m_rows[i].enabled) {
            m_rows[i] = sorted[i];
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }
}

void LibrariesModel::toggle(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    Row& library = m_rows[std::size_t(row)];
    const bool enabled = !library.enabled;
    try {
        // The store comes first: if it throws, the row's own flag has not been touched.
        m_persistence.setLibraryEnabled(library.id, enabled);
    } catch (const std::exception& e) {
        SLOG(m_log, error, "Could not change the library", {{"library", library.id.toStdString()}, {"error", e.what()}});
        m_errorText = tr("Could not change the library: %1").arg(QString::fromUtf8(e.what()));
        emit errorTextChanged();
        // The switch has moved by itself: tell it the flag it shows is still the old one.
        emit dataChanged(index(row), index(row), {EnabledRole});
        return;
    }
    library.enabled = enabled;
    emit dataChanged(index(row), index(row), {EnabledRole});
}

void LibrariesModel::clearError()
{
    if (m_errorText.isEmpty())
        return;
    m_errorText.clear();
    emit errorTextChanged();
}

} // namespace sorvel::settings
