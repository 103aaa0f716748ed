#pragma once
// The server's music libraries for the General pane, by sort name (numbers by value, letters without
// case), with their on/off switch. A flip is committed at once; a failed commit puts the switch back.
// Main thread.

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace spdlog {
class logger;
}
namespace sorvel::model {
class PersistenceManager;
struct StoreChange;
} // namespace sorvel::model

namespace sorvel::settings {

class LibrariesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, EnabledRole };

    explicit LibrariesModel(model::PersistenceManager& persistence, QObject* parent = nullptr);
    ~LibrariesModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The switch of `row` was flipped: the stored flag is inverted (whatever the switch shows), and the
    /// persistence manager emits activeLibrariesChanged() once. A failed commit keeps the old flag and sets errorText.
    Q_INVOKABLE void toggle(int row);
    QString errorText() const { return m_errorText; }
    Q_INVOKABLE void clearError();

    /// Reads the rows again.
    void reload();

signals:
    void errorTextChanged();

private:
    struct Row {
        QString id;
        QString name; // "N/A" without one
        bool enabled = true;
    };
    void storeChanged(const model::StoreChange& change);

    model::PersistenceManager& m_persistence;
    std::shared_ptr<spdlog::logger> m_log;
    std::vector<Row> m_rows;
    QString m_errorText;
};

} // namespace sorvel::settings
