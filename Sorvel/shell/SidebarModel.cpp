/*
 * Builds the sidebar as a flat list from fixed sections, the stored collections and playlists, the
 * user's customization and the window width. tree() makes groups with children, arranged() drops
 * what the layout leaves out and applies the order, and rebuild() skips hidden rows, flattens the
 * rest and tells the views only what differs. The selected row is not stored: it is worked out
 * from the RouteManager's section and stacks. Row actions look their row up with rowAt() and leave
 * playing, downloading and adding to the app state, which may be absent.
 */
#include "Sorvel/shell/SidebarModel.h"

#include "Sorvel/model/DragIdentifiers.h"
#include "Sorvel/model/LibraryRequests.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/shell/IconTable.h"
#include "server-client/Addresses.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <random>

namespace sorvel::shell {

namespace {

using Row = SidebarModel::Row;
using Group = SidebarModel::Group;

// entry() is a free function without the class's tr(), so the context is spelled out here; it must
// match the one in the QT_TRANSLATE_NOOP marks, or the labels stay untranslated.
QString tr(const char* text) { return QCoreApplication::translate("SidebarModel", text); }

QString symbolIcon(const char* symbol) { return IconTable::categoryIconName(QString::fromLatin1(symbol)); }

// label is the untranslated source text and is looked up here. A null symbol gives no icon, and an
// empty id makes a row the user can neither hide nor move, as for Home.
Row entry(Section::Kind kind, const char* label, const char* symbol, const char* id, bool hasMenu = false)
{
    Row row;
    row.section = SectionValue::of(kind);
    row.label = tr(label);
    row.iconName = symbol ? symbolIcon(symbol) : QString{};
    row.customizationId = QString::fromLatin1(id);
    row.hasMenu = hasMenu;
    return row;
}

QStringList stringArray(const QJsonValue& value)
{
    QStringList out;
    // A missing value, or one that is not an array, gives an empty list, and items that are not
    // strings are dropped, so damaged settings text costs at most the customization.
    for (const QJsonValue item : value.toArray())
        if (item.isString())
            out << item.toString();
    return out;
}

// The listed entries trade places among their own places; the others stay where they are, so rows
// the user never moved (a new playlist) keep their natural place.
template <class Node>
void applyOrder(std::vector<Node>& siblings, const QStringList& order)
{
    // Example: siblings A, B, C, D with the order D, B. places is 1 and 3, listed becomes D, B,
    // and the result is A, D, C, B. A row with an empty id never gets a place here, which keeps
    // Home first.
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (order.contains(siblings[i].row.customizationId) && !siblings[i].row.customizationId.isEmpty())
            places.push_back(i);
    std::vector<Node> listed;
    for (std::size_t place : places)
        listed.push_back(siblings[place]);
    std::stable_sort(listed.begin(), listed.end(), [&](const Node& a, const Node& b) {
        return order.indexOf(a.row.customizationId) < order.indexOf(b.row.customizationId);
    });
    for (std::size_t i = 0; i < places.size(); ++i)
        siblings[places[i]] = std::move(listed[i]);
}

// Fixed rows the layout leaves out: in the regular layout the Library (its screens are in the
// sidebar), otherwise everything but Home, Library and Downloads.
bool allowed(const Row& row, bool regular)
{
    // A rejected header takes its children with it, because arranged() removes the whole node.
    if (row.group != Group::Top)
        return regular;
    switch (row.section.kind()) {
    case Section::Home:
    case Section::Downloads: return true;
    case Section::Library: return !regular;
    default: return regular;
    }
}

} // namespace

SidebarCustomization SidebarCustomization::fromJson(const QString& text)
{
    // Text that is no JSON object yields an empty object, and so no hidden ids and no order, which
    // is the default sidebar.
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    return {stringArray(object.value(QLatin1String("hidden"))), stringArray(object.value(QLatin1String("order")))};
}

QString SidebarCustomization::toJson() const
{
    const QJsonObject object{{QStringLiteral("hidden"), QJsonArray::fromStringList(hidden)},
                             {QStringLiteral("order"), QJsonArray::fromStringList(order)}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

SidebarModel::SidebarModel(model::PersistenceManager& persistence, model::Settings& settings, RouteManager& routes,
                           session::AppState* appState, QObject* parent)
    : QAbstractListModel(parent)
    , m_persistence(persistence)
    , m_settings(settings)
    , m_routes(routes)
    , m_appState(appState)
    , m_log(log::logger("ContentView"))
{
    const model::FetchRequest collections = model::requests::sidebarCollections();
    const model::FetchRequest playlists = model::requests::sidebarPlaylists();
    const model::FetchRequest pending = model::requests::unfinishedDownloads();

    // The lists are read through record(i) and count(), so they need no roles and the data
    // function returns nothing.
    const auto none = [](const auto&, int) { return QVariant{}; };
    m_collections =
        std::make_unique<model::RecordListModel<model::Collection>>(persistence, collections, QHash<int, QByteArray>{}, none);
    m_playlists = std::make_unique<model::RecordListModel<model::Playlist>>(persistence, playlists, QHash<int, QByteArray>{}, none);
    m_pending = std::make_unique<model::RecordListModel<model::TrackDownload>>(persistence, pending, QHash<int, QByteArray>{}, none);

    for (QAbstractItemModel* list :
         {static_cast<QAbstractItemModel*>(m_collections.get()), static_cast<QAbstractItemModel*>(m_playlists.get())}) {
        connect(list, &QAbstractItemModel::modelReset, this, &SidebarModel::rebuild);
        connect(list, &QAbstractItemModel::dataChanged, this, &SidebarModel::rebuild);
        connect(list, &QAbstractItemModel::rowsInserted, this, &SidebarModel::rebuild);
        connect(list, &QAbstractItemModel::rowsRemoved, this, &SidebarModel::rebuild);
        connect(list, &QAbstractItemModel::rowsMoved, this, &SidebarModel::rebuild);
    }
    // The badge is not part of a Row, so rebuild() would not notice a new count. Only the two
    // roles that depend on it are reported, and the row is searched for because its place varies
    // with the order and the hidden rows.
    connect(m_pending.get(), &model::LiveQueryModel::countChanged, this, [this] {
        emit pendingDownloadsChanged();
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            if (!m_rows[i].isHeader && m_rows[i].section.kind() == Section::Downloads)
                emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)), {BadgeRole, AccessibleNameRole});
    });
    connect(&m_settings, &model::Settings::tabViewCustomizationChanged, this, &SidebarModel::readCustomization);
    connect(&m_routes, &RouteManager::selectedChanged, this, &SidebarModel::selectedRowChanged);
    // selectedRow() depends on the pages of the selected stack, and each stack can become that
    // one. The stacks live as long as the RouteManager, so connecting them once is enough.
    for (int i = 0; i < RouteManager::StackCount; ++i)
        connect(m_routes.stack(i), &NavigationStack::changed, this, &SidebarModel::selectedRowChanged);

    m_customization = SidebarCustomization::fromJson(m_settings.value(keys::tabViewCustomization));
    rebuild();
}

SidebarModel::~SidebarModel() = default;

std::vector<SidebarModel::Node> SidebarModel::tree() const
{
    std::vector<Node> top;
    // The fixed rows in their natural order, from which applyOrder() starts. The ids are what the
    // customization stores, so changing one loses the user's choice for that row.
    for (const Row& row :
         {entry(Section::Home, QT_TRANSLATE_NOOP("SidebarModel", "Home"), "house", ""),
          entry(Section::Library, QT_TRANSLATE_NOOP("SidebarModel", "Library"), "music.note", "Tab.library"),
          entry(Section::Artists, QT_TRANSLATE_NOOP("SidebarModel", "Artists"), "music.mic", "Tab.artists"),
          entry(Section::Albums, QT_TRANSLATE_NOOP("SidebarModel", "Albums"), "square.stack", "Tab.albums"),
          entry(Section::Songs, QT_TRANSLATE_NOOP("SidebarModel", "Songs"), "music.note", "Tab.songs"),
          entry(Section::Genres, QT_TRANSLATE_NOOP("SidebarModel", "Genres"), "guitars", "Tab.genres"),
          entry(Section::Downloads, QT_TRANSLATE_NOOP("SidebarModel", "Downloads"), "arrow.down.circle", "Tab.downloads", true)})
        top.push_back(Node{row, {}});

    Node collections;
    collections.row.isHeader = true;
    collections.row.group = Group::Collections;
    collections.row.label = tr("Collections");
    collections.row.customizationId = QStringLiteral("Tab.collections");
    collections.row.headerAction = tr("New collection…");
    // The plain section of the group stands first among the children; it gets no drop type, so
    // nothing can be dropped on it.
    Row favoriteAlbums =
        entry(Section::Collections, QT_TRANSLATE_NOOP("SidebarModel", "Favorite albums"), nullptr, "Tab.favoriteAlbums", true);
    favoriteAlbums.group = Group::Collections;
    collections.children.push_back(Node{favoriteAlbums, {}});
    for (int i = 0; i < m_collections->count(); ++i) {
        // A position without a record, or a record without an id, is skipped: the section, the
        // customization id and later drops all need the id.
        const auto collection = m_collections->record(i);
        if (!collection || !collection->id)
            continue;
        Row row;
        row.group = Group::Collections;
        row.section = SectionValue::collection(*collection->id);
        row.label = collection->name.value_or(tr("Untitled collection"));
        row.customizationId = QStringLiteral("Tab.collection(id=") + *collection->id;
        // canDrop() and drop() compare against this type: collections take albums, the playlists
        // further down take tracks.
        row.dropType = QString::fromLatin1(model::AlbumId::kContentType);
        row.hasMenu = true;
        collections.children.push_back(Node{row, {}});
    }
    top.push_back(std::move(collections));

    Node playlists;
    playlists.row.isHeader = true;
    playlists.row.group = Group::Playlists;
    playlists.row.label = tr("Playlists");
    playlists.row.customizationId = QStringLiteral("Tab.playlists");
    playlists.row.headerAction = tr("New playlist…");
    Row favoriteSongs =
        entry(Section::Playlists, QT_TRANSLATE_NOOP("SidebarModel", "Favorite songs"), nullptr, "Tab.favoriteTracks", true);
    favoriteSongs.group = Group::Playlists;
    playlists.children.push_back(Node{favoriteSongs, {}});
    for (int i = 0; i < m_playlists->count(); ++i) {
        const auto playlist = m_playlists->record(i);
        if (!playlist || !playlist->id)
            continue;
        Row row;
        row.group = Group::Playlists;
        row.section = SectionValue::playlist(*playlist->id);
        row.label = playlist->name.value_or(tr("Untitled playlist"));
        row.customizationId = QStringLiteral("Tab.playlist(id=") + *playlist->id;
        row.dropType = QString::fromLatin1(model::TrackId::kContentType);
        row.hasMenu = true;
        row.canDownload = !playlist->markedForDownloadAt;
        playlists.children.push_back(Node{row, {}});
    }
    top.push_back(std::move(playlists));
    return top;
}

// The tree in the user's order, with the rows the layout leaves out removed (hidden ones stay).
std::vector<SidebarModel::Node> SidebarModel::arranged() const
{
    std::vector<Node> top = tree();
    std::erase_if(top, [&](const Node& node) { return !allowed(node.row, m_regular); });
    applyOrder(top, m_customization.order);
    for (Node& node : top)
        applyOrder(node.children, m_customization.order);
    return top;
}

void SidebarModel::rebuild()
{
    const int selectedBefore = selectedRow();
    const QString titleBefore = selectedTitle();
    std::vector<Row> fresh;
    const auto shown = [&](const Row& row) {
        return row.customizationId.isEmpty() || !m_customization.hidden.contains(row.customizationId);
    };
    // A hidden header skips its children as well, a hidden child only itself. Rows without an id
    // cannot be hidden.
    for (const Node& node : arranged()) {
        if (!shown(node.row))
            continue;
        fresh.push_back(node.row);
        for (const Node& child : node.children)
            if (shown(child.row))
                fresh.push_back(child.row);
    }

    // Only the rows that changed are replaced, so the list keeps its scroll position and current row.
    const auto key = [](const Row& r) { return std::pair{r.isHeader, r.isHeader ? r.customizationId : r.section.toString()}; };
    // The key says which row it is, not what it shows: a header by its id, other rows by their
    // section. For Home, P1, P2 becoming Home, P3, P1, P2 the prefix is 1 and the suffix 2, so one
    // row is inserted at 1 and nothing is removed.
    std::size_t prefix = 0;
    while (prefix < fresh.size() && prefix < m_rows.size() && key(fresh[prefix]) == key(m_rows[prefix]))
        ++prefix;
    // Bounded by what the prefix left over, so no row is counted twice. For Home, P1 becoming Home
    // the prefix takes Home, the suffix stays 0, and row 1 is removed.
    std::size_t suffix = 0;
    while (suffix < fresh.size() - prefix && suffix < m_rows.size() - prefix
           && key(fresh[fresh.size() - 1 - suffix]) == key(m_rows[m_rows.size() - 1 - suffix]))
        ++suffix;
    const std::size_t oldMiddle = m_rows.size() - prefix - suffix;
    const std::size_t newMiddle = fresh.size() - prefix - suffix;
    bool changed = oldMiddle > 0 || newMiddle > 0;
    if (oldMiddle > 0) {
        beginRemoveRows({}, static_cast<int>(prefix), static_cast<int>(prefix + oldMiddle - 1));
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(prefix),
                     m_rows.begin() + static_cast<std::ptrdiff_t>(prefix + oldMiddle));
        endRemoveRows();
    }
    if (newMiddle > 0) {
        beginInsertRows({}, static_cast<int>(prefix), static_cast<int>(prefix + newMiddle - 1));
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(prefix), fresh.begin() + static_cast<std::ptrdiff_t>(prefix),
                      fresh.begin() + static_cast<std::ptrdiff_t>(prefix + newMiddle));
        endInsertRows();
    }
    // Both lists now have the same length and the same keys, so fresh[i] exists for each i. What
    // can still differ is the content, such as the label of a renamed playlist, and that goes out
    // as dataChanged for the single row.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (!(m_rows[i] == fresh[i])) {
            changed = true;
            m_rows[i] = fresh[i];
            emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
        }
    }
    // A row can keep its number while its title changes, as when the selected playlist is renamed,
    // so both are compared.
    if (selectedRow() != selectedBefore || selectedTitle() != titleBefore)
        emit selectedRowChanged();
    // A sync re-reads the lists often; only a real change reaches the views.
    if (changed || m_arrangementChanged) {
        // m_arrangementChanged makes a new customization or layout count even when the visible
        // rows come out equal, since customizationEntries() may differ. It is cleared before the
        // signals, so a rebuild started by a listener does not report it again.
        m_arrangementChanged = false;
        ++m_revision;
        emit revisionChanged();
        emit customizationChanged();
    }
}

void SidebarModel::setWindowWidth(qreal width)
{
    if (width == m_windowWidth)
        return;
    m_windowWidth = width;
    emit windowWidthChanged();
    // kRegularWidth itself counts as regular. The rows are rebuilt only when the width crosses it,
    // not at each step of a resize.
    const bool regular = width >= kRegularWidth;
    if (regular != m_regular) {
        m_regular = regular;
        m_arrangementChanged = true;
        // Comes before regularChanged, so a listener to that signal already finds the rows of the
        // new layout.
        rebuild();
        emit regularChanged();
    }
}

const Row* SidebarModel::rowAt(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return nullptr;
    // Points into m_rows, so the result must not be kept past the next rebuild(). Headers are
    // returned too; callers that need a real entry have to check for that.
    return &m_rows[static_cast<std::size_t>(row)];
}

int SidebarModel::rowOf(const SectionValue& section) const
{
    // Headers are passed over because their section is left at its default and could equal a real
    // one.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (!m_rows[i].isHeader && m_rows[i].section == section)
            return static_cast<int>(i);
    return -1;
}

int SidebarModel::selectedRow() const
{
    // The row of the page on top: a playlist opened from Home marks its own row, a genre the Genres row.
    // A page without a row of its own in this layout (an artist, an album, the lists of playlists and
    // collections, whose group headers are no rows to select, or Albums in the compact rail) keeps the
    // mark of the page it was opened from, down to the section's own row; a section without a row in
    // the rail marks the Library.
    const QList<ActiveView>& open = m_routes.selectedStack()->values();
    // Walks from the top page down. With a playlist and then an album open, Album passes on to the
    // page below and the playlist's row is found; continue inside the switch goes on with the for
    // loop.
    for (auto page = open.crbegin(); page != open.crend(); ++page) {
        int row = -1;
        switch (page->kind()) {
        case Destination::Artist:
        case Destination::Album:
        case Destination::Collections:
        case Destination::Playlists: continue;
        case Destination::Home: row = rowOf(SectionValue::of(Section::Home)); break;
        case Destination::Library: row = rowOf(SectionValue::of(Section::Library)); break;
        case Destination::Artists: row = rowOf(SectionValue::of(Section::Artists)); break;
        case Destination::Albums: row = rowOf(SectionValue::of(Section::Albums)); break;
        case Destination::Songs: row = rowOf(SectionValue::of(Section::Songs)); break;
        case Destination::Genres:
        case Destination::Genre: row = rowOf(SectionValue::of(Section::Genres)); break;
        case Destination::Downloads: row = rowOf(SectionValue::of(Section::Downloads)); break;
        case Destination::FavoriteAlbums: row = rowOf(SectionValue::of(Section::Collections)); break;
        case Destination::FavoriteTracks: row = rowOf(SectionValue::of(Section::Playlists)); break;
        case Destination::Collection: row = rowOf(SectionValue::collection(page->id())); break;
        case Destination::Playlist: row = rowOf(SectionValue::playlist(page->id())); break;
        }
        if (row >= 0)
            return row;
    }
    // Reached when the stack is empty or no page on it has a row. In the regular layout the answer
    // can be -1, as when the selected section is hidden.
    const int row = rowOf(m_routes.selected());
    if (row >= 0 || m_regular)
        return row;
    // The compact rail reaches the other screens through the Library.
    return rowOf(SectionValue::of(Section::Library));
}

QString SidebarModel::titleFor(const SectionValue& section) const
{
    // The sections not named here give an empty string, which sends toolbarTitle() to the label of
    // the row.
    switch (section.kind()) {
    case Section::Home: return tr("Home");
    case Section::Library: return tr("Library");
    case Section::Artists: return tr("Artists");
    case Section::Albums: return tr("Albums");
    case Section::Collections: return tr("Favorite albums");
    case Section::Playlists: return tr("Favorite songs");
    case Section::Playlist:
        for (const Row& row : m_rows)
            if (row.section == section)
                return row.label;
        return tr("Untitled playlist");
    default: return {};
    }
}

QString SidebarModel::toolbarTitle(const SectionValue& section) const
{
    // The toolbar names the section where its root page sets no title of its own.
    QString title = titleFor(section);
    if (!title.isEmpty())
        return title;
    for (const Row& row : m_rows)
        if (!row.isHeader && row.section == section)
            return row.label;
    return {};
}

QString SidebarModel::selectedTitle() const { return toolbarTitle(m_routes.selected()); }

int SidebarModel::pendingDownloads() const { return m_pending->count(); }

void SidebarModel::setShowNewCollectionForm(bool show)
{
    if (show == m_showNewCollectionForm)
        return;
    m_showNewCollectionForm = show;
    emit showNewCollectionFormChanged();
}

void SidebarModel::setShowNewPlaylistForm(bool show)
{
    if (show == m_showNewPlaylistForm)
        return;
    m_showNewPlaylistForm = show;
    emit showNewPlaylistFormChanged();
}

void SidebarModel::activate(int row)
{
    // Only selects: the pages already open on that section's stack stay, and a section already
    // selected is left as it is.
    if (const Row* r = rowAt(row); r && !r->isHeader)
        m_routes.setSelected(r->section);
}

void SidebarModel::step(int delta)
{
    const int rows = static_cast<int>(m_rows.size());
    // Starts from the marked row, which may differ from the selected section. With Downloads at 5,
    // the Collections header at 6 and Favorite albums at 7, step(1) passes the header and
    // activates 7. With no marked row, -1 + 1 begins at row 0; past either end nothing happens.
    for (int row = selectedRow() + delta; row >= 0 && row < rows; row += delta) {
        if (!m_rows[static_cast<std::size_t>(row)].isHeader) {
            activate(row);
            return;
        }
    }
}

void SidebarModel::play(int row)
{
    const Row* r = rowAt(row);
    if (!r || !r->hasMenu || !m_appState)
        return;
    try {
        switch (r->section.kind()) {
        case Section::Downloads: m_appState->playDownloads(); break;
        case Section::Collections: m_appState->playFavoriteAlbums(); break;
        case Section::Playlists: m_appState->playFavorites(); break;
        case Section::Collection: m_appState->play(m_persistence.store().reads().collectionAlbums(r->section.id())); break;
        // The row holds only the id; the playlist is read from the store at the time of the call
        // and may be gone by then, in which case nothing plays.
        case Section::Playlist:
            if (auto playlist = m_persistence.store().reads().playlist(r->section.id()))
                m_appState->play(*playlist, 0);
            break;
        default: break;
        }
    } catch (const std::exception&) {
        // A failed fetch plays nothing; the menu has nothing to say about it.
    }
}

void SidebarModel::shuffle(int row)
{
    const Row* r = rowAt(row);
    if (!r || !r->hasMenu || !m_appState)
        return;
    try {
        switch (r->section.kind()) {
        case Section::Downloads: m_appState->shuffleDownloads(); break;
        case Section::Collections: m_appState->shuffleFavoriteAlbums(); break;
        case Section::Playlists: m_appState->shuffleFavorites(); break;
        case Section::Collection: {
            auto albums = m_persistence.store().reads().collectionAlbums(r->section.id());
            // Puts the albums in random order here and then plays them as a list, while a playlist
            // is left to the app state's own shuffle.
            std::shuffle(albums.begin(), albums.end(), std::mt19937{std::random_device{}()});
            m_appState->play(albums);
            break;
        }
        case Section::Playlist:
            if (auto playlist = m_persistence.store().reads().playlist(r->section.id()))
                m_appState->shuffle(*playlist);
            break;
        default: break;
        }
    } catch (const std::exception&) {
    }
}

void SidebarModel::download(int row)
{
    const Row* r = rowAt(row);
    if (!r || !r->canDownload || r->section.kind() != Section::Playlist || !m_appState)
        return;
    try {
        if (auto playlist = m_persistence.store().reads().playlist(r->section.id()))
            m_appState->download(*playlist);
    } catch (const std::exception& e) {
        SLOG(m_log, error, "download failed", {{"error", e.what()}});
    }
}

void SidebarModel::hide(int row)
{
    // The id passed on is a reference into m_rows, and hiding rebuilds the rows. That works
    // because setEntryHidden() has copied it into the new customization before the rebuild and
    // does not read it afterwards.
    if (const Row* r = rowAt(row); r && !r->customizationId.isEmpty())
        setEntryHidden(r->customizationId, true);
}

void SidebarModel::triggerHeaderAction(int row)
{
    const Row* r = rowAt(row);
    if (!r || !r->isHeader)
        return;
    // Only raises the flag. Whoever shows the form must set it back, or the next press finds it
    // already true and sends no signal.
    if (r->group == Group::Collections)
        setShowNewCollectionForm(true);
    else if (r->group == Group::Playlists)
        setShowNewPlaylistForm(true);
}

bool SidebarModel::canDrop(int row, const QStringList& formats) const
{
    const Row* r = rowAt(row);
    if (r && r->group == Group::Collections && !m_settings.value(model::keys::enabledCollectionManagement))
        return false; // as the album menu: without the right no album goes into a collection
    return r && !r->dropType.isEmpty() && formats.contains(r->dropType);
}

bool SidebarModel::drop(int row, const QString& format, const QByteArray& data)
{
    // Everything is checked before anything is added: one bad item refuses the whole drop. A
    // result of true means only that the addition was started; its end is told by dropFinished.
    const Row* r = rowAt(row);
    if (!r || r->dropType.isEmpty() || format != r->dropType) {
        SLOG(m_log, warn, "Refused a drop of " + log::str(format) + " onto a row that does not take it", {});
        return false;
    }
    const bool albums = r->group == Group::Collections;
    const QString targetId = r->section.id();
    const auto refuse = [&](const std::string& why) {
        SLOG(m_log, warn,
             "Refused a drop onto " + std::string{albums ? "collection.id=" : "playlist.id="} + log::str(targetId) + ": " + why, {});
        return false;
    };

    if (albums && !m_settings.value(model::keys::enabledCollectionManagement)) {
        // As the album menu's "Add to collection…" without the right: the alert says why.
        if (m_appState)
            m_appState->setShowForbiddenCollectionManagementAlert(true);
        return refuse("collection management is not allowed");
    }

    // One payload object or an array of them.
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    QList<QByteArray> payloads;
    // toObject() turns an item of another type into an empty object; the second loop refuses the
    // drop before such a payload is used. Data that is no array is passed on as it came, and the
    // id readers below judge it.
    if (doc.isArray()) {
        for (const QJsonValue item : doc.array())
            payloads << QJsonDocument(item.toObject()).toJson(QJsonDocument::Compact);
        if (doc.array().isEmpty())
            return refuse("no items");
        for (const QJsonValue item : doc.array())
            if (!item.isObject())
                return refuse("not an item id");
    } else {
        payloads << data;
    }
    QStringList ids;
    for (const QByteArray& payload : payloads) {
        std::optional<QString> id;
        if (albums) {
            if (auto album = model::AlbumId::fromJson(payload))
                id = album->id;
        } else if (auto track = model::TrackId::fromJson(payload)) {
            id = track->id;
        }
        if (!id)
            return refuse("not an item id");
        if (!client::looksLikeServerId(*id))
            return refuse("not a server id");
        try {
            // Only items already in the store are accepted; album ids are looked up among the
            // albums and track ids among the tracks.
            const bool stored =
                albums ? m_persistence.store().reads().album(*id).has_value() : m_persistence.store().reads().track(*id).has_value();
            if (!stored)
                return refuse(std::string{albums ? "no stored album " : "no stored track "} + log::str(*id));
        } catch (const std::exception& e) {
            return refuse(e.what());
        }
        ids << *id;
    }

    if (m_log->should_log(spdlog::level::info))
        SLOG(m_log, info,
             "Dropped " + std::to_string(ids.size()) + (albums ? " album(s) onto collection.id=" : " track(s) onto playlist.id=")
                 + log::str(targetId),
             {});
    startAddition(r->group, targetId, ids);
    return true;
}

void SidebarModel::startAddition(Group group, QString targetId, QStringList ids)
{
    // The lambda captures nothing and takes everything as parameters: a coroutine's parameters are
    // copied into its frame, while the closure object is gone once the call returns at the first
    // suspension. self and app are QPointers because either may be destroyed during the wait;
    // persistence is a plain pointer and must outlive the addition.
    [](QPointer<SidebarModel> self, QPointer<session::AppState> app, model::PersistenceManager* persistence, Group into,
       QString target, QStringList items) -> QCoro::Task<> {
        try {
            if (app) {
                if (into == Group::Collections) {
                    // The target is read afresh and stays in the frame while addTo is awaited; if
                    // it is gone, nothing is added.
                    if (auto collection = persistence->store().reads().collection(target))
                        co_await app->addTo(*collection, items);
                } else if (auto playlist = persistence->store().reads().playlist(target)) {
                    co_await app->addTo(*playlist, items);
                }
            }
        } catch (const std::exception& e) {
            if (self)
                SLOG(self->m_log, error, "adding the dropped items failed", {{"error", e.what()}});
        }
        // Sent after a failure or a missing target too, so a listener waiting for the end is not
        // left hanging.
        if (self)
            emit self->dropFinished();
    }(this, m_appState, &m_persistence, group, std::move(targetId), std::move(ids));
}

void SidebarModel::appeared()
{
    if (m_appState && m_appState->sessionState())
        m_appState->sessionState()->restorePlaybackQueue();
}

void SidebarModel::readCustomization()
{
    const SidebarCustomization stored = SidebarCustomization::fromJson(m_settings.value(keys::tabViewCustomization));
    if (stored == m_customization)
        return;
    m_customization = stored;
    m_arrangementChanged = true;
    rebuild();
}

void SidebarModel::writeCustomization(const SidebarCustomization& customization)
{
    // Set before the settings are written, so a change signal from them finds an equal value in
    // readCustomization() and causes no second rebuild.
    m_customization = customization;
    m_arrangementChanged = true;
    m_settings.setValue(keys::tabViewCustomization, customization.toJson());
    m_settings.sync();
    rebuild();
}

void SidebarModel::setCustomization(const SidebarCustomization& customization)
{
    if (!(customization == m_customization))
        writeCustomization(customization);
}

QVariantList SidebarModel::customizationEntries() const
{
    QVariantList out;
    // Hidden entries are listed too, with their flag, so they can be shown again. Level 0 is a top
    // row or header, level 1 a child; at and siblings give the place inside its own group, which
    // is the range moveEntry() works in.
    const auto add = [&](const Row& row, int level, std::size_t at, std::size_t siblings) {
        out << QVariantMap{
            {QStringLiteral("customizationId"), row.customizationId},
            {QStringLiteral("label"), row.label},
            {QStringLiteral("iconName"), row.iconName},
            {QStringLiteral("level"), level},
            {QStringLiteral("canHide"), !row.customizationId.isEmpty()},
            {QStringLiteral("hidden"), m_customization.hidden.contains(row.customizationId) && !row.customizationId.isEmpty()},
            {QStringLiteral("canMoveUp"), !row.customizationId.isEmpty() && at > 0},
            {QStringLiteral("canMoveDown"), !row.customizationId.isEmpty() && at + 1 < siblings}};
    };
    const std::vector<Node> top = arranged();
    for (std::size_t i = 0; i < top.size(); ++i) {
        add(top[i].row, 0, i, top.size());
        for (std::size_t j = 0; j < top[i].children.size(); ++j)
            add(top[i].children[j].row, 1, j, top[i].children.size());
    }
    // Home keeps the first place: nothing moves above it.
    if (out.size() > 1) {
        // By its place alone the entry after Home would count as movable upwards; moveEntry() does
        // not make that swap, so the flag is cleared to match.
        QVariantMap second = out[1].toMap();
        if (second.value(QStringLiteral("level")).toInt() == 0) {
            second[QStringLiteral("canMoveUp")] = false;
            out[1] = second;
        }
    }
    return out;
}

void SidebarModel::setEntryHidden(const QString& customizationId, bool hidden)
{
    if (customizationId.isEmpty())
        return;
    SidebarCustomization next = m_customization;
    // Removed first, so the id is in the list at most once, and showing an entry again is the
    // removal alone.
    next.hidden.removeAll(customizationId);
    if (hidden)
        next.hidden << customizationId;
    setCustomization(next);
}

void SidebarModel::moveEntry(const QString& customizationId, int delta)
{
    if (customizationId.isEmpty() || (delta != -1 && delta != 1))
        return;
    // arranged() includes hidden entries, as customizationEntries() does, so a step here matches a
    // step in that list.
    const std::vector<Node> top = arranged();
    const auto moveAmong = [&](const std::vector<Node>& siblings) -> bool {
        QStringList ids;
        for (const Node& node : siblings)
            ids << node.row.customizationId;
        const qsizetype at = ids.indexOf(customizationId);
        if (at < 0)
            return false;
        // From here on the result is true, even when the entry cannot move: the id was found among
        // these siblings, and the search ends.
        const qsizetype to = at + delta;
        if (to < 0 || to >= ids.size() || ids[to].isEmpty()) // Home (no id) stays first
            return true;
        // With no order stored and Home, Artists, Albums, Songs as siblings, moving Albums by -1
        // gives Albums, Artists, Songs once the empty id is dropped. The whole group is written,
        // not just the pair, because applyOrder() moves only listed rows.
        ids.swapItemsAt(at, to);
        ids.removeAll(QString{});
        // Ids of other groups, or of rows the current layout leaves out, keep their entries. How
        // the groups follow each other in the list does not matter, as each set of siblings is
        // sorted by itself.
        SidebarCustomization next = m_customization;
        for (const QString& id : ids)
            next.order.removeAll(id);
        next.order << ids;
        setCustomization(next);
        return true;
    };
    if (moveAmong(top))
        return;
    for (const Node& node : top)
        if (moveAmong(node.children))
            return;
}

int SidebarModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(m_rows.size()); }

QVariant SidebarModel::data(const QModelIndex& index, int role) const
{
    const Row* r = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!r)
        return {};
    const int badge = !r->isHeader && r->section.kind() == Section::Downloads ? pendingDownloads() : 0;
    switch (role) {
    case IsHeaderRole: return r->isHeader;
    case Qt::DisplayRole:
    case LabelRole: return r->label;
    case IconNameRole: return r->iconName;
    case CustomizationIdRole: return r->customizationId;
    case BadgeRole: return badge;
    case SectionRole: return QVariant::fromValue(r->section);
    case SectionKindRole: return static_cast<int>(r->section.kind());
    case EntityIdRole: return r->section.id();
    case CanHideRole: return !r->customizationId.isEmpty();
    case HasMenuRole: return r->hasMenu;
    case DropTypeRole: return r->dropType;
    case HeaderActionRole: return r->headerAction;
    // With three pending this reads "Downloads, 3 pending" in English; with none it is the label
    // alone.
    case AccessibleNameRole: return badge > 0 ? tr("%1, %2 pending").arg(r->label).arg(badge) : r->label;
    case CanDownloadRole: return r->canDownload;
    default: return {};
    }
}

QHash<int, QByteArray> SidebarModel::roleNames() const
{
    return {{IsHeaderRole, "isHeader"},
            {LabelRole, "label"},
            {IconNameRole, "iconName"},
            {CustomizationIdRole, "customizationId"},
            {BadgeRole, "badge"},
            {SectionRole, "section"},
            {SectionKindRole, "sectionKind"},
            {EntityIdRole, "entityId"},
            {CanHideRole, "canHide"},
            {HasMenuRole, "hasMenu"},
            {DropTypeRole, "dropType"},
            {HeaderActionRole, "headerAction"},
            {AccessibleNameRole, "accessibleName"},
            {CanDownloadRole, "canDownload"}};
}

} // namespace sorvel::shell
