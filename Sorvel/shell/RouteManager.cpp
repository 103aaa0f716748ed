/*
 * Holds the navigation as nine list models of pages and the selected section that decides which of
 * them is shown. A section maps to its stack through stackIndexFor; navigate appends to the
 * selected stack, while pop and popTo shorten a stack through setValues. Each change of a stack
 * goes out as row removals or insertions at the tail, followed by changed(). The section last
 * picked for each stack is remembered apart from the pages, so a shared stack keeps its root page
 * while another is on screen.
 */
#include "Sorvel/shell/RouteManager.h"

namespace sorvel::shell {

void NavigationStack::setValues(const QList<ActiveView>& values)
{
    if (values == m_values)
        return;
    // Entries before the first difference keep their rows. Going from [A, B, C] to [A, D], common
    // is 1: rows 1 to 2 are removed, then row 1 is inserted, and the row of A is left alone.
    qsizetype common = 0;
    while (common < values.size() && common < m_values.size() && values[common] == m_values[common])
        ++common;
    if (common < m_values.size()) {
        beginRemoveRows({}, static_cast<int>(common), static_cast<int>(m_values.size() - 1));
        m_values.resize(common);
        endRemoveRows();
    }
    if (common < values.size()) {
        beginInsertRows({}, static_cast<int>(common), static_cast<int>(values.size() - 1));
        m_values = values;
        endInsertRows();
    }
    emit changed();
}

void NavigationStack::append(const ActiveView& view)
{
    const int row = depth();
    beginInsertRows({}, row, row);
    m_values.append(view);
    endInsertRows();
    emit changed();
}

ActiveView NavigationStack::at(int index) const
{
    if (index < 0 || index >= depth())
        return {};
    return m_values[index];
}

void NavigationStack::pop()
{
    if (!m_values.isEmpty())
        popTo(depth() - 1);
}

void NavigationStack::popTo(int target)
{
    // target is the depth to keep: with three entries, popTo(1) leaves the first and popTo(0)
    // empties the stack. A negative target, or one at or above the current depth, changes nothing.
    if (target < 0 || target >= depth())
        return;
    setValues(m_values.first(target));
}

int NavigationStack::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : depth(); }

QVariant NavigationStack::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= depth())
        return {};
    const ActiveView& view = m_values[index.row()];
    switch (role) {
    case ViewRole: return QVariant::fromValue(view);
    case KindRole: return static_cast<int>(view.kind());
    case KindNameRole: return view.kindName();
    case IdRole: return view.id();
    case ArtistIdRole: return view.artistIdValue();
    case HighlightedTrackIdRole: return view.highlightedTrackIdValue();
    case TitleRole:
    case Qt::DisplayRole: return view.title();
    default: return {};
    }
}

QHash<int, QByteArray> NavigationStack::roleNames() const
{
    // The id goes out as viewId because id has a meaning of its own in QML.
    return {{ViewRole, "view"},  {KindRole, "kind"},         {KindNameRole, "kindName"},
            {IdRole, "viewId"},  {ArtistIdRole, "artistId"}, {HighlightedTrackIdRole, "highlightedTrackId"},
            {TitleRole, "title"}};
}

RouteManager::RouteManager(QObject* parent) : QObject(parent), m_log(log::logger("RouteManager"))
{
    // The stacks are children of the manager and are never replaced, which the CONSTANT properties
    // rely on.
    for (auto& stack : m_stacks)
        stack = new NavigationStack(this);
    resetLastSections();
}

void RouteManager::reset()
{
    for (NavigationStack* stack : m_stacks)
        stack->setValues({});
    setSelected(SectionValue{});
    // setSelected writes at most the selected stack's entry and returns early when the section is
    // unchanged, so without this call the other stacks would still remember their old collection
    // or playlist.
    resetLastSections();
}

void RouteManager::resetLastSections()
{
    // One plain section for each of the nine stacks; Collection and Playlist are left out because
    // they share the stacks of Collections and Playlists.
    for (Section::Kind kind : {Section::Home, Section::Library, Section::Artists, Section::Albums, Section::Songs, Section::Genres,
                               Section::Downloads, Section::Collections, Section::Playlists})
        m_lastSections[stackIndexFor(SectionValue::of(kind))] = SectionValue::of(kind);
}

SectionValue RouteManager::sectionOf(int index) const
{
    if (index < 0 || index >= StackCount)
        return {};
    return m_lastSections[static_cast<std::size_t>(index)];
}

void RouteManager::setSelected(const SectionValue& selected)
{
    if (selected == m_selected)
        return;
    // The stack's remembered section is updated before the signal, so a listener that calls
    // sectionOf sees the new one. After playlist p and then Home, sectionOf(PlaylistsStack) is
    // still p.
    m_selected = selected;
    m_lastSections[stackIndexFor(selected)] = selected;
    emit selectedChanged();
}

void RouteManager::select(Section::Kind kind, const QString& id) { setSelected(SectionValue::make(kind, id)); }

NavigationStack* RouteManager::stack(int index) const
{
    if (index < 0 || index >= StackCount)
        return nullptr;
    return m_stacks[static_cast<std::size_t>(index)];
}

RouteManager::StackIndex RouteManager::stackIndexFor(const SectionValue& section)
{
    switch (section.kind()) {
    case Section::Home: return HomeStack;
    case Section::Library: return LibraryStack;
    case Section::Artists: return ArtistsStack;
    case Section::Albums: return AlbumsStack;
    case Section::Songs: return SongsStack;
    case Section::Genres: return GenresStack;
    case Section::Downloads: return DownloadsStack;
    case Section::Collections:
    case Section::Collection: return CollectionsStack;
    case Section::Playlists:
    case Section::Playlist: return PlaylistsStack;
    }
    return HomeStack;
}

ActiveView RouteManager::rootView(const SectionValue& section)
{
    // Collections and Playlists open on the favourite albums and the favourite songs, not on a
    // list of collections or playlists.
    switch (section.kind()) {
    case Section::Home: return ActiveView::of(Destination::Home);
    case Section::Library: return ActiveView::of(Destination::Library);
    case Section::Artists: return ActiveView::of(Destination::Artists);
    case Section::Albums: return ActiveView::of(Destination::Albums);
    case Section::Songs: return ActiveView::of(Destination::Songs);
    case Section::Genres: return ActiveView::of(Destination::Genres);
    case Section::Downloads: return ActiveView::of(Destination::Downloads);
    case Section::Collections: return ActiveView::of(Destination::FavoriteAlbums);
    case Section::Collection: return ActiveView::collection(section.id());
    case Section::Playlists: return ActiveView::of(Destination::FavoriteTracks);
    case Section::Playlist: return ActiveView::playlist(section.id());
    }
    return {};
}

void RouteManager::navigate(const ActiveView& destination)
{
    if (m_log->should_log(spdlog::level::debug))
        SLOG(m_log, debug, "navigate currentTab=" + log::str(m_selected.toString()) + " to=" + log::str(destination.toString()),
             {{"function", "navigate(to:)"}});
    selectedStack()->append(destination);
}

ActiveView RouteManager::destination(Destination::Kind kind, const QString& id, const QVariant& artistId,
                                     const QVariant& highlightedTrackId) const
{
    return ActiveView::make(kind, id, artistId, highlightedTrackId);
}

} // namespace sorvel::shell
