#pragma once
// The main window's navigation state: the selected sidebar section and one stack of destinations per
// section. The stacks are the truth; each section's StackView mirrors its stack and writes Back into it.
// One instance for the whole run (sign-out and sign-in keep it). Main thread.

#include "Sorvel/shell/ActiveView.h"
#include "SorvelLog/Log.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <array>

namespace sorvel::shell {

/// One section's stack, root outwards: the first entry was opened on the section's root page, the
/// last is shown. Changes are reported as appended and removed tail rows.
class NavigationStack : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by RouteManager")
    Q_PROPERTY(int depth READ depth NOTIFY changed)
public:
    enum Role { ViewRole = Qt::UserRole + 1, KindRole, KindNameRole, IdRole, ArtistIdRole, HighlightedTrackIdRole, TitleRole };

    explicit NavigationStack(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    const QList<ActiveView>& values() const { return m_values; }
    /// An equal list is stored without any signal; otherwise the differing tail is replaced.
    void setValues(const QList<ActiveView>& values);
    /// Always notifies, also when an equal destination is on top already.
    void append(const ActiveView& view);

    int depth() const { return static_cast<int>(m_values.size()); }
    Q_INVOKABLE sorvel::shell::ActiveView at(int index) const;
    /// Back: removes the last entry; nothing on an empty stack.
    Q_INVOKABLE void pop();
    /// Removes the entries above `depth`.
    Q_INVOKABLE void popTo(int depth);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    /// After every change of the list.
    void changed();

private:
    QList<ActiveView> m_values;
};

class RouteManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(sorvel::shell::SectionValue selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(sorvel::shell::NavigationStack* homeStack READ homeStack CONSTANT)
    Q_PROPERTY(sorvel::shell::NavigationStack* libraryStack READ libraryStack CONSTANT)
    Q_PROPERTY(sorvel::shell::NavigationStack* artistsStack READ artistsStack CONSTANT)
    Q_PROPERTY(sorvel::shell::NavigationStack* albumsStack READ albumsStack CONSTANT)
    Q_PROPERTY(sorvel::shell::NavigationStack* songsStack READ songsStack CONSTANT)
    Q_PROPERTY(sorvel::shell::NavigationStack* genresStack READ genresStack CONSTANT)
    Q_PROPERTY(sorvel::shell::NavigationStack* downloadsStack READ downloadsStack CONSTANT)
    Q_PROPERTY(sorvel::shell::NavigationStack* collectionsStack READ collectionsStack CONSTANT)
    Q_PROPERTY(sorvel::shell::NavigationStack* playlistsStack READ playlistsStack CONSTANT)
    Q_PROPERTY(sorvel::shell::NavigationStack* selectedStack READ selectedStack NOTIFY selectedChanged)
    Q_PROPERTY(int selectedStackIndex READ selectedStackIndex NOTIFY selectedChanged)
public:
    /// The nine stacks, in this order.
    enum StackIndex {
        HomeStack,
        LibraryStack,
        ArtistsStack,
        AlbumsStack,
        SongsStack,
        GenresStack,
        DownloadsStack,
        CollectionsStack,
        PlaylistsStack,
        StackCount
    };
    Q_ENUM(StackIndex)

    explicit RouteManager(QObject* parent = nullptr);

    SectionValue selected() const { return m_selected; }
    /// An equal value is stored without notifying.
    void setSelected(const SectionValue& selected);
    Q_INVOKABLE void select(sorvel::shell::Section::Kind kind, const QString& id = {});
    /// Back to the start of a run: every stack empty and the first section selected. At sign-out, so
    /// the next account never opens on the pages of the last one.
    void reset();

    NavigationStack* homeStack() const { return m_stacks[HomeStack]; }
    NavigationStack* libraryStack() const { return m_stacks[LibraryStack]; }
    NavigationStack* artistsStack() const { return m_stacks[ArtistsStack]; }
    NavigationStack* albumsStack() const { return m_stacks[AlbumsStack]; }
    NavigationStack* songsStack() const { return m_stacks[SongsStack]; }
    NavigationStack* genresStack() const { return m_stacks[GenresStack]; }
    NavigationStack* downloadsStack() const { return m_stacks[DownloadsStack]; }
    NavigationStack* collectionsStack() const { return m_stacks[CollectionsStack]; }
    NavigationStack* playlistsStack() const { return m_stacks[PlaylistsStack]; }
    Q_INVOKABLE sorvel::shell::NavigationStack* stack(int index) const;

    /// The one mapping from a section to its stack: every collection shares the favourite albums'
    /// stack, every playlist the favourite songs'.
    static StackIndex stackIndexFor(const SectionValue& section);
    NavigationStack* selectedStack() const { return m_stacks[stackIndexFor(m_selected)]; }
    int selectedStackIndex() const { return stackIndexFor(m_selected); }
    /// The section last selected among those sharing stack `index` (the plain section before any):
    /// its root page stays under the stack while another stack is shown.
    Q_INVOKABLE sorvel::shell::SectionValue sectionOf(int index) const;
    /// The page a section shows under its stack.
    Q_INVOKABLE static sorvel::shell::ActiveView rootView(const sorvel::shell::SectionValue& section);

    /// Pushes onto the selected section's stack; never changes the selection.
    Q_INVOKABLE void navigate(const sorvel::shell::ActiveView& destination);
    /// A destination from QML: see ActiveView::make.
    Q_INVOKABLE sorvel::shell::ActiveView destination(sorvel::shell::Destination::Kind kind, const QString& id = {},
                                                      const QVariant& artistId = {}, const QVariant& highlightedTrackId = {}) const;

signals:
    void selectedChanged();

private:
    void resetLastSections();

    SectionValue m_selected;
    std::array<NavigationStack*, StackCount> m_stacks{};
    std::array<SectionValue, StackCount> m_lastSections;
    std::shared_ptr<spdlog::logger> m_log;
};

} // namespace sorvel::shell
