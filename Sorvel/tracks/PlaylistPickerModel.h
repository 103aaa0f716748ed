#pragma once
// The playlists of the "Add to a playlist" sheet: every stored playlist by sort name (the locale's
// order, numbers by value, case ignored), filtered by a lower-case substring of the name. The chosen
// playlist stays chosen while the filter hides it, and "Add" sends the track to it. Main thread.

#include "Sorvel/model/RowDiff.h"

#include <QAbstractListModel>
#include <QCollator>
#include <QMetaObject>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace sorvel::model {
class PersistenceManager;
class Store;
struct StoreChange;
} // namespace sorvel::model
namespace sorvel::session {
class AppState;
}

namespace sorvel::tracks {

struct PickerPlaylist {
    QString id;
    std::optional<QString> name;
    std::optional<QString> sortName;
    qint64 itemCount = 0;
    QUrl artworkSource; // its own image; empty without one
    QString blurhash;
    QVariantList covers; // without an image of its own, its mosaic's
    bool operator==(const PickerPlaylist&) const = default;
};

/// Every stored playlist, read again when the playlists change and applied as row changes, so the
/// sheet keeps its scroll position and chosen row while another playlist comes or goes.
class PlaylistListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, SortNameRole, SubtitleRole, ArtworkSourceRole, BlurhashRole, CoversRole };

    explicit PlaylistListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    void setPersistence(model::PersistenceManager* persistence);
    static std::vector<PickerPlaylist> read(model::Store& store);
    const std::vector<PickerPlaylist>& playlists() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void reload();
    friend class model::RowDiffNotifier<PlaylistListModel>;
    model::RowDiffNotifier<PlaylistListModel> m_diff{*this};

    model::PersistenceManager* m_persistence = nullptr;
    QMetaObject::Connection m_changes;
    std::vector<PickerPlaylist> m_rows;
};

class PlaylistPickerModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    /// The track the sheet adds.
    Q_PROPERTY(QString trackId READ trackId WRITE setTrackId NOTIFY trackIdChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString selectedId READ selectedId WRITE setSelectedId NOTIFY selectedIdChanged)
    /// "Add" may be pressed: a playlist is chosen and no addition has started.
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY canAddChanged)
public:
    enum Role { SelectedRole = PlaylistListModel::CoversRole + 1 };

    explicit PlaylistPickerModel(QObject* parent = nullptr);

    void setPersistence(model::PersistenceManager* persistence) { m_source.setPersistence(persistence); }
    void setAppState(session::AppState* appState);
    QString trackId() const { return m_trackId; }
    void setTrackId(const QString& trackId);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QString selectedId() const { return m_selectedId; }
    void setSelectedId(const QString& id);
    bool canAdd() const { return !m_selectedId.isEmpty() && !m_adding; }

    /// The shown playlists' ids, in order (tests).
    QStringList shownIds() const;
    /// Adds the track to the chosen playlist and closes the sheet at once; a second press does nothing.
    Q_INVOKABLE void add();
    /// Closes the sheet without adding.
    Q_INVOKABLE void cancel();

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void appStateChanged();
    void trackIdChanged();
    void searchTextChanged();
    void selectedIdChanged();
    void canAddChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    PlaylistListModel m_source;
    QPointer<session::AppState> m_appState;
    QCollator m_collator;
    QString m_trackId;
    QString m_searchText;
    QString m_selectedId;
    bool m_adding = false;
};

} // namespace sorvel::tracks
