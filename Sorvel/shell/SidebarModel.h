#pragma once
// The sidebar: the fixed sections, the Collections and Playlists groups with one row per stored
// collection that has albums and per playlist, the pending-downloads badge, the user's arrangement
// (hidden rows and order, kept as JSON under "TabViewCustomization"), the Play/Shuffle menus, the
// groups' "+" buttons and the drops of albums onto collections and of tracks onto playlists.
// Rows follow the store live. Main thread.

#include "Sorvel/model/Entities.h"
#include "Sorvel/model/LiveQueryModel.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/shell/ActiveView.h"
#include "SorvelLog/Log.h"

#include <QAbstractListModel>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace sorvel::session {
class AppState;
}

namespace sorvel::shell {

class RouteManager;

namespace keys {
/// The user's sidebar arrangement: {"hidden":[ids],"order":[ids]}.
inline const model::SettingKey<QString> tabViewCustomization{"TabViewCustomization", [] { return QString{}; },
                                                             model::codec::encodeString, model::codec::decodeString,
                                                             &model::Settings::tabViewCustomizationChanged};
} // namespace keys

/// Hidden rows and the user's order, by customisation id. The Home row has no id, so it can be neither.
struct SidebarCustomization {
    QStringList hidden;
    QStringList order;

    /// Text that is not such an object reads as an empty arrangement; entries that are not strings are dropped.
    static SidebarCustomization fromJson(const QString& text);
    QString toJson() const;
    friend bool operator==(const SidebarCustomization&, const SidebarCustomization&) = default;
};

class SidebarModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
    Q_PROPERTY(bool regular READ regular NOTIFY regularChanged)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectedRowChanged)
    Q_PROPERTY(QString selectedTitle READ selectedTitle NOTIFY selectedRowChanged)
    Q_PROPERTY(int pendingDownloads READ pendingDownloads NOTIFY pendingDownloadsChanged)
    Q_PROPERTY(
        bool showNewCollectionForm READ showNewCollectionForm WRITE setShowNewCollectionForm NOTIFY showNewCollectionFormChanged)
    Q_PROPERTY(bool showNewPlaylistForm READ showNewPlaylistForm WRITE setShowNewPlaylistForm NOTIFY showNewPlaylistFormChanged)
    Q_PROPERTY(QVariantList customizationEntries READ customizationEntries NOTIFY customizationChanged)
    /// Counts the rebuilds of the rows: bindings over titles and labels read it to follow them.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    /// The window width from which the layout is regular: below it the sidebar is an icon rail with the
    /// compact rows, which leaves a 640 px window most of its width for the page.
    static constexpr qreal kRegularWidth = 800;

    enum Role {
        IsHeaderRole = Qt::UserRole + 1,
        LabelRole,
        IconNameRole,
        CustomizationIdRole,
        BadgeRole,
        SectionRole,
        SectionKindRole,
        EntityIdRole,
        CanHideRole,
        HasMenuRole,
        DropTypeRole,
        HeaderActionRole,
        AccessibleNameRole,
        CanDownloadRole,
    };
    enum class Group { Top, Collections, Playlists };

    /// One row as shown.
    struct Row {
        bool isHeader = false;
        Group group = Group::Top;
        SectionValue section; // entries only
        QString label;
        QString iconName;         // fixed entries only
        QString customizationId;  // empty for Home
        QString dropType;         // the drag type an entry accepts; empty: none
        QString headerAction;     // the header's "+" button label
        bool hasMenu = false;     // Play and Shuffle
        bool canDownload = false; // a playlist not marked for download yet
        friend bool operator==(const Row&, const Row&) = default;
    };

    SidebarModel(model::PersistenceManager& persistence, model::Settings& settings, RouteManager& routes, session::AppState* appState,
                 QObject* parent = nullptr);
    ~SidebarModel() override;

    const std::vector<Row>& rows() const { return m_rows; }

    qreal windowWidth() const { return m_windowWidth; }
    void setWindowWidth(qreal width);
    bool regular() const { return m_regular; }

    /// The row of the page shown: the open page's own row where it has one, else the row of the page it
    /// was opened from, else the selected section's. Never a group header.
    int selectedRow() const;
    QString selectedTitle() const;
    /// The title of a section's root page; empty where the page sets its own.
    QString titleFor(const SectionValue& section) const;
    /// The toolbar's title over a section's root page: its title, else the row's label.
    Q_INVOKABLE QString toolbarTitle(const sorvel::shell::SectionValue& section) const;
    int pendingDownloads() const;

    bool showNewCollectionForm() const { return m_showNewCollectionForm; }
    void setShowNewCollectionForm(bool show);
    bool showNewPlaylistForm() const { return m_showNewPlaylistForm; }
    void setShowNewPlaylistForm(bool show);

    SidebarCustomization customization() const { return m_customization; }
    void setCustomization(const SidebarCustomization& customization);

    /// Selects the row's section.
    Q_INVOKABLE void activate(int row);
    /// Selects the next (+1) or previous (-1) entry, skipping headers (arrow keys).
    Q_INVOKABLE void step(int delta);
    int revision() const { return m_revision; }
    Q_INVOKABLE void play(int row);
    Q_INVOKABLE void shuffle(int row);
    /// "Download" on a playlist's row: marks the playlist for download and fetches its tracks.
    Q_INVOKABLE void download(int row);
    /// "Hide from sidebar".
    Q_INVOKABLE void hide(int row);
    /// The header's "+" button: opens the new-collection or new-playlist form.
    Q_INVOKABLE void triggerHeaderAction(int row);
    /// Whether the row takes a drop offering any of `formats`.
    Q_INVOKABLE bool canDrop(int row, const QStringList& formats) const;
    /// Takes our album ids onto a collection row or our track ids onto a playlist row: one {"id":…}
    /// object or an array of them, every id a server id naming a stored album (track). Anything else
    /// is refused and logged. Returns whether the drop was taken; the addition runs on, and
    /// dropFinished() follows it.
    Q_INVOKABLE bool drop(int row, const QString& format, const QByteArray& data);
    Q_INVOKABLE bool dropText(int row, const QString& format, const QString& data) { return drop(row, format, data.toUtf8()); }
    /// When the sidebar comes on screen: puts back the saved queue (the session does nothing when the
    /// player has one).
    Q_INVOKABLE void appeared();
    /// View ▸ "Customize sidebar…": the sidebar view opens its dialog.
    Q_INVOKABLE void requestCustomization() { emit customizationRequested(); }

    // The customisation dialog: every row the layout offers, hidden ones included.
    QVariantList customizationEntries() const;
    Q_INVOKABLE void setEntryHidden(const QString& customizationId, bool hidden);
    /// Moves the entry one place among its siblings (-1 up, +1 down).
    Q_INVOKABLE void moveEntry(const QString& customizationId, int delta);
    Q_INVOKABLE void resetCustomization() { setCustomization({}); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void windowWidthChanged();
    void regularChanged();
    void selectedRowChanged();
    void pendingDownloadsChanged();
    void showNewCollectionFormChanged();
    void showNewPlaylistFormChanged();
    void customizationChanged();
    void customizationRequested();
    void revisionChanged();
    /// After the addition started by a drop ended, well or not (its failure is the app state's alert).
    void dropFinished();

private:
    struct Node {
        Row row;
        std::vector<Node> children; // a group header's rows
    };
    std::vector<Node> tree() const;
    int rowOf(const SectionValue& section) const;
    std::vector<Node> arranged() const;
    void rebuild();
    void readCustomization();
    void writeCustomization(const SidebarCustomization& customization);
    void startAddition(Group group, QString targetId, QStringList ids);
    const Row* rowAt(int row) const;

    model::PersistenceManager& m_persistence;
    model::Settings& m_settings;
    RouteManager& m_routes;
    QPointer<session::AppState> m_appState;
    std::shared_ptr<spdlog::logger> m_log;
    std::unique_ptr<model::RecordListModel<model::Collection>> m_collections;
    std::unique_ptr<model::RecordListModel<model::Playlist>> m_playlists;
    std::unique_ptr<model::RecordListModel<model::TrackDownload>> m_pending;
    SidebarCustomization m_customization;
    std::vector<Row> m_rows;
    qreal m_windowWidth = 0;
    bool m_regular = false;
    bool m_showNewCollectionForm = false;
    bool m_showNewPlaylistForm = false;
    int m_revision = 0;
    bool m_arrangementChanged = true; // the dialog's entries need reading again
};

} // namespace sorvel::shell
