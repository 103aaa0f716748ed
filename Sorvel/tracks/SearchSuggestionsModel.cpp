/*
 * Turns a typed term into one list of four sections whose rows are read a window at a time.
 * setTerm() restarts the timer, startSearch() runs when it fires, and apply() lays the result's
 * sections end to end. data() goes through rowAt(), which queues readWindow() for an unread window
 * and leaves data() to answer with placeholders until dataChanged arrives. m_generation marks
 * which result a read belongs to, so late reads are dropped. Sections are known by number, so
 * kKinds, sectionTitle(), apply() and readWindow() must agree on their order.
 */
#include "Sorvel/tracks/SearchSuggestionsModel.h"

#include "BlurhashImage/ArtworkSource.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/shell/RouteManager.h"
#include "SorvelLog/Handoff.h"

#include <qcoro/qcorotask.h>

#include <vector>

namespace sorvel::tracks {

namespace {

// The default timer behind setTerm(). Starting it again replaces the callback and begins the wait
// anew, so of several quick calls only the last one fires.
class QtDebounceTimer : public DebounceTimer {
public:
    QtDebounceTimer()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_fire)
                m_fire();
        });
    }
    void start(std::chrono::milliseconds wait, std::function<void()> fire) override
    {
        m_fire = std::move(fire);
        m_timer.start(wait);
    }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};

// The text is the source string with its %n, looked up in the "SearchSuggestions" context; the
// callers mark it with QT_TRANSLATE_N_NOOP under that same context so that the lookup finds it.
QString counted(qint64 n, const char* text) { return QCoreApplication::translate("SearchSuggestions", text, nullptr, int(n)); }

} // namespace

SearchSuggestionsModel::SearchSuggestionsModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_timer(std::make_unique<QtDebounceTimer>())
{
}

SearchSuggestionsModel::~SearchSuggestionsModel() = default;

void SearchSuggestionsModel::setSearch(std::shared_ptr<LibrarySearch> search) { m_search = std::move(search); }

void SearchSuggestionsModel::setTimer(std::unique_ptr<DebounceTimer> timer) { m_timer = std::move(timer); }

void SearchSuggestionsModel::setAppState(session::AppState* appState)
{
    if (appState == m_appState)
        return;
    m_appState = appState;
    m_search = appState ? std::make_shared<LibrarySearch>(appState->persistence()) : nullptr;
    emit appStateChanged();
    // setTerm() restarts the timer even for an unchanged term, so a term typed earlier is searched
    // again in the new library.
    if (!m_term.isEmpty())
        setTerm(m_term);
}

void SearchSuggestionsModel::setRoutes(shell::RouteManager* routes)
{
    if (routes == m_routes)
        return;
    m_routes = routes;
    emit routesChanged();
}

void SearchSuggestionsModel::setTerm(const QString& term)
{
    const bool changed = term != m_term;
    m_term = term;
    // Only the signal depends on a change; the timer below starts either way, which setAppState()
    // relies on.
    if (changed)
        emit termChanged();
    // The rows shown stay until the new term's result arrives.
    m_timer->start(kWait, [this] { startSearch(); });
}

void SearchSuggestionsModel::startSearch()
{
    if (!m_search)
        return;
    ++m_searchesStarted;
    // Copied, because m_term may move on while the search runs. If "ab" is searched and "abc"
    // typed meanwhile, the result for "ab" is not applied and searchFinished reports it as not
    // current.
    const QString term = m_term;
    QPointer<SearchSuggestionsModel> self{this};
    QCoro::connect(m_search->search(term), this, [self, term](const SearchResult& result) {
        // Always from the event loop, also when the read was done before the search was awaited, so
        // the term it is checked against is the one typed meanwhile.
        postTo(
            self.data(),
            [self, term, result] {
                if (!self)
                    return;
                const bool current = term == self->m_term;
                if (current)
                    self->apply(result);
                emit self->searchFinished(term, current);
            },
            Qt::QueuedConnection);
    });
}

namespace {

using Row = SearchSuggestionsModel::Row;

// Builds the display row of one hit; the overloads for the other kinds follow the same pattern.
// The destination starts empty and is set only for a usable id, so a row without one is still
// listed but is disabled and opens nothing. The last value is clearsSheets, which is false for
// artists alone.
Row rowFor(const SearchArtist& a)
{
    Row row{QStringLiteral("artist"),
            SearchSuggestionsModel::tr("Artists"),
            a.name.value_or(SearchSuggestionsModel::tr("Untitled artist")),
            counted(a.albumCount, QT_TRANSLATE_N_NOOP("SearchSuggestions", "%n album(s)")),
            blurhashimage::artworkSource(a.id, a.imageTag),
            a.blurhash.value_or(QString{}),
            std::nullopt,
            false};
    if (a.id && !a.id->isEmpty())
        row.destination = shell::ActiveView::artist(*a.id);
    return row;
}

Row rowFor(const SearchAlbum& a)
{
    Row row{QStringLiteral("album"),
            SearchSuggestionsModel::tr("Albums"),
            a.name.value_or(SearchSuggestionsModel::tr("Untitled album")),
            a.artistName,
            blurhashimage::artworkSource(a.id, a.imageTag),
            a.blurhash.value_or(QString{}),
            std::nullopt,
            true};
    if (a.id && !a.id->isEmpty())
        row.destination = shell::ActiveView::album(a.artistId, *a.id, std::nullopt);
    return row;
}

Row rowFor(const SearchPlaylist& p)
{
    Row row{QStringLiteral("playlist"),
            SearchSuggestionsModel::tr("Playlists"),
            p.name.value_or(SearchSuggestionsModel::tr("Untitled playlist")),
            counted(p.itemCount, QT_TRANSLATE_N_NOOP("SearchSuggestions", "%n track(s)")),
            blurhashimage::artworkSource(p.id, p.imageTag),
            p.blurhash.value_or(QString{}),
            std::nullopt,
            true};
    if (p.id && !p.id->isEmpty())
        row.destination = shell::ActiveView::playlist(*p.id);
    return row;
}

Row rowFor(const SearchTrack& t)
{
    // With an album the subtitle reads "Album · Artists", otherwise the artists alone.
    const QString subtitle =
        t.hasAlbum ? t.albumName.value_or(SearchSuggestionsModel::tr("Untitled album")) + QStringLiteral(" · ") + t.artistsText
                   : t.artistsText;
    Row row{QStringLiteral("track"),
            SearchSuggestionsModel::tr("Tracks"),
            t.name.value_or(SearchSuggestionsModel::tr("Untitled")),
            subtitle,
            blurhashimage::artworkSource(t.imageItemId, t.imageTag),
            t.blurhash.value_or(QString{}),
            std::nullopt,
            true};
    // The track opens on its album's page; without an album it has nowhere to go.
    if (t.hasAlbum && t.albumId && !t.albumId->isEmpty())
        row.destination = shell::ActiveView::album(t.albumArtistId, *t.albumId, t.id);
    return row;
}

// Picks the rowFor() overload by the value's type and keeps the order, so row i belongs to value
// i.
template <class Value>
std::vector<Row> rowsOf(const std::vector<Value>& values)
{
    std::vector<Row> rows;
    rows.reserve(values.size());
    for (const Value& value : values)
        rows.push_back(rowFor(value));
    return rows;
}

/// The section titles and kinds of rows not read yet.
constexpr const char* kKinds[] = {"artist", "album", "playlist", "track"};

QString sectionTitle(std::size_t section)
{
    switch (section) {
    case 0: return SearchSuggestionsModel::tr("Artists");
    case 1: return SearchSuggestionsModel::tr("Albums");
    case 2: return SearchSuggestionsModel::tr("Playlists");
    default: return SearchSuggestionsModel::tr("Tracks");
    }
}

} // namespace

// Replaces the whole list with a new result inside one model reset. Sizes come from the full
// result while rows come from the part already read, so the row count is final at once and the
// gaps are filled later by readWindow().
void SearchSuggestionsModel::apply(const SearchResult& result)
{
    beginResetModel();
    // Raised together with clearing m_pending: reads queued or running for the old result then
    // fail their generation check, and the same windows can be asked for again.
    ++m_generation;
    m_pending.clear();
    m_result = result;
    // Kept apart from m_term, which changes as soon as the user types on, while the rows shown
    // still belong to this term.
    m_resultTerm = m_term;
    const std::array<std::pair<std::size_t, std::vector<Row>>, 4> first{{
        {result.albumArtists.size(), rowsOf(result.albumArtists.rows)},
        {result.albums.size(), rowsOf(result.albums.rows)},
        {result.playlists.size(), rowsOf(result.playlists.rows)},
        {result.tracks.size(), rowsOf(result.tracks.rows)},
    }};
    std::size_t start = 0;
    for (std::size_t i = 0; i < m_sections.size(); ++i) {
        Section& section = m_sections[i];
        // Counts of 3, 0, 5 and 10 give starts of 0, 3, 3 and 8 and a row count of 18.
        section.start = start;
        section.count = first[i].first;
        // Rounds up, so a partly filled last window gets its own slot: with a window of 50, 120
        // rows need (120 + 49) / 50 = 3. An empty section gets none.
        section.windows.assign((section.count + kWindow - 1) / kWindow, std::nullopt);
        // The rows the result brought fill the first window when they are all of it.
        if (!section.windows.empty() && first[i].second.size() >= std::min(kWindow, section.count))
            section.windows[0] =
                std::vector<Row>(first[i].second.begin(), first[i].second.begin() + std::ptrdiff_t(std::min(kWindow, section.count)));
        start += section.count;
    }
    m_rowCount = static_cast<int>(start);
    endResetModel();
    m_hasResult = true;
    emit resultChanged();
    // The old index counted rows of the replaced list, so the highlight is dropped.
    setCurrentIndex(-1);
}

std::vector<SearchSuggestionsModel::Row> SearchSuggestionsModel::rowsFor(const SearchResult& result)
{
    std::vector<Row> rows;
    // The elements of a braced list are const, so each part is taken as a copy, and the rows are
    // then moved out of that copy.
    for (auto part :
         {rowsOf(result.albumArtists.rows), rowsOf(result.albums.rows), rowsOf(result.playlists.rows), rowsOf(result.tracks.rows)})
        std::move(part.begin(), part.end(), std::back_inserter(rows));
    return rows;
}

// Finds the section of a row and the row's offset in it; the row must lie within the row count.
// Empty sections are stepped over: with counts 3, 0, 5 and 10, row 3 passes sections 0 and 1 and
// lands in section 2 at offset 0.
std::pair<std::size_t, std::size_t> SearchSuggestionsModel::locate(int row) const
{
    const auto at = static_cast<std::size_t>(row);
    std::size_t section = 0;
    while (section + 1 < m_sections.size() && at >= m_sections[section].start + m_sections[section].count)
        ++section;
    return {section, at - m_sections[section].start};
}

// Returns the row if its window has been read; otherwise it returns null and has the window read.
// The pointer goes into the window's own storage, so it must not be kept past the next apply() or
// the replacement of that window.
const SearchSuggestionsModel::Row* SearchSuggestionsModel::rowAt(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return nullptr;
    const auto [section, offset] = locate(row);
    const Section& s = m_sections[section];
    const std::size_t window = offset / kWindow;
    if (const auto& rows = s.windows[window]; rows && offset % kWindow < rows->size())
        return &(*rows)[offset % kWindow];
    // Asked for from data(): the read starts from the event loop, not inside the view's own call.
    if (m_pending.insert({section, window}).second) {
        // Reached only when the window was not yet pending, so a view that asks for many rows and
        // roles of one window causes a single read.
        postTo(
            const_cast<SearchSuggestionsModel*>(this),
            [self = QPointer{const_cast<SearchSuggestionsModel*>(this)}, section = section, window, generation = m_generation] {
                if (self && self->m_generation == generation)
                    self->readWindow(section, window);
            },
            Qt::QueuedConnection);
    }
    return nullptr;
}

void SearchSuggestionsModel::readWindow(std::size_t section, std::size_t window)
{
    if (!m_search) {
        // Takes the request back, so that the window can be asked for again later.
        m_pending.erase({section, window});
        return;
    }
    const auto keysOf = [&](const auto& list) {
        const std::size_t from = window * kWindow;
        // The last window may be short: with a window of 50 and 120 keys, window 2 covers keys 100
        // to 119.
        const std::size_t to = std::min(list.keys.size(), from + kWindow);
        return std::vector<qint64>(list.keys.begin() + std::ptrdiff_t(from), list.keys.begin() + std::ptrdiff_t(to));
    };
    std::vector<qint64> keys;
    switch (section) {
    case 0: keys = keysOf(m_result.albumArtists); break;
    case 1: keys = keysOf(m_result.albums); break;
    case 2: keys = keysOf(m_result.playlists); break;
    default: keys = keysOf(m_result.tracks); break;
    }
    // The read carries its own copy of the keys and leaves the model alone, since m_result can be
    // replaced before it finishes.
    auto read = m_search->read([section, keys](model::Store& store) {
        const std::span<const qint64> span{keys};
        switch (section) {
        case 0: return rowsOf(LibrarySearch::artistRows(store, span));
        case 1: return rowsOf(LibrarySearch::albumRows(store, span));
        case 2: return rowsOf(LibrarySearch::playlistRows(store, span));
        default: return rowsOf(LibrarySearch::trackRows(store, span));
        }
    });
    QPointer<SearchSuggestionsModel> self{this};
    // The expected count and the generation are fixed now, because by the time the rows arrive the
    // result may be another one.
    QCoro::connect(std::move(read), this,
                   [self, section, window, count = keys.size(), generation = m_generation](std::vector<Row> rows) {
                       // A stale read must leave m_pending alone too: apply() has cleared it, and
                       // an equal entry there now belongs to the newer result. Its window number
                       // might not even exist in the new sections.
                       if (!self || self->m_generation != generation)
                           return;
                       self->m_pending.erase({section, window});
                       // A read that failed as a whole still fills its window, with rows that open nothing.
                       for (std::size_t i = rows.size(); i < count; ++i) {
                           // Fills up to the number of keys, so the window counts as read. A short
                           // window would make rowAt() return null for the missing rows and ask
                           // for them again.
                           Row blank;
                           blank.kind = QString::fromLatin1(kKinds[section]);
                           blank.section = sectionTitle(section);
                           rows.push_back(std::move(blank));
                       }
                       Section& s = self->m_sections[section];
                       s.windows[window] = std::move(rows);
                       // Back from section and window to list rows: a section starting at 8 with a
                       // window of 50 has its window 1 at row 58.
                       const int first = static_cast<int>(s.start + window * kWindow);
                       emit self->dataChanged(self->index(first), self->index(first + static_cast<int>(count) - 1));
                       emit self->windowRead();
                   });
}

void SearchSuggestionsModel::setCurrentIndex(int index)
{
    // Anything out of range means no current row, which is -1.
    if (index < -1 || index >= rowCount())
        index = -1;
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit currentIndexChanged();
}

// Moves the highlight by step, passing over rows that are read but open nothing. From -1 a step of
// 1 tries row 0 first. Downwards, when no further row qualifies, the highlight stays where it is.
void SearchSuggestionsModel::moveCurrent(int step)
{
    if (step == 0 || m_rowCount == 0)
        return;
    for (int i = m_currentIndex + step; i >= 0 && i < rowCount(); i += step) {
        // A row not read yet is a stop: it is on its way to the screen the list scrolls to.
        const Row* row = rowAt(i);
        if (!row || row->destination) {
            setCurrentIndex(i);
            return;
        }
    }
    if (step < 0)
        setCurrentIndex(-1); // up from the first row: back in the field
}

// Navigates to the row's destination and tells whether it did. An unread row gives false, though
// asking for it starts its read.
bool SearchSuggestionsModel::open(int row)
{
    const Row* r = rowAt(row);
    if (!r || !r->destination || !m_routes)
        return false;
    // The sheets are closed before navigating, for the row kinds that ask for it.
    if (r->clearsSheets && m_appState) {
        m_appState->setShowSettingsSheet(false);
        m_appState->setShowNowPlayingSheet(false);
    }
    m_routes->navigate(*r->destination);
    return true;
}

int SearchSuggestionsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rowCount; }

QVariant SearchSuggestionsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row* row = rowAt(index.row());
    if (!row) {
        // Not read yet: its section is known, its texts are not.
        const std::size_t section = locate(index.row()).first;
        // The role types match those of a read row, with empty text or false in place of values,
        // so bindings do not receive undefined. The row stays disabled until its window arrives.
        switch (role) {
        case KindRole: return QString::fromLatin1(kKinds[section]);
        case SectionRole: return sectionTitle(section);
        case ArtworkSourceRole: return QUrl{};
        case EnabledRole: return false;
        case Qt::DisplayRole:
        case TitleRole:
        case TitleMarkupRole:
        case SubtitleRole:
        case BlurhashRole:
        case DestinationRole: return QString{};
        default: return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return row->title;
    // Marked with the term of the result shown and not the one being typed, which may not occur in
    // these titles.
    case TitleMarkupRole: return markMatch(row->title, m_resultTerm);
    case KindRole: return row->kind;
    case SectionRole: return row->section;
    case SubtitleRole: return row->subtitle;
    case ArtworkSourceRole: return row->artworkSource;
    case BlurhashRole: return row->blurhash;
    case EnabledRole: return row->destination.has_value();
    case DestinationRole: return row->destination ? row->destination->toString() : QString{};
    default: return {};
    }
}

QHash<int, QByteArray> SearchSuggestionsModel::roleNames() const
{
    return {{KindRole, "kind"},
            {SectionRole, "section"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {ArtworkSourceRole, "artworkSource"},
            {BlurhashRole, "blurhash"},
            {EnabledRole, "rowEnabled"},
            {DestinationRole, "destination"},
            {TitleMarkupRole, "titleMarkup"}};
}

// Returns the title as HTML with the first match of the term in bold. The search runs on folded
// text, whose length may differ from the original, so positions are translated back through pieces
// and foldedStart before cutting.
QString SearchSuggestionsModel::markMatch(const QString& text, const QString& term)
{
    const QString wanted = model::foldedForMatch(term);
    // An empty string is found at position 0 of any text, so without this the steps below would
    // mark something for a term that folds to nothing.
    if (wanted.isEmpty())
        return text.toHtmlEscaped();
    // Folded a character at a time (a code point with the marks after it), each piece's place in the
    // folded text kept, so a match found there maps back to whole characters of the text.
    QString folded;
    std::vector<std::pair<qsizetype, qsizetype>> pieces; // [begin, end) in `text`
    std::vector<qsizetype> foldedStart;                  // where each piece starts in `folded`
    for (qsizetype at = 0; at < text.size();) {
        // A surrogate pair takes two units and must not be split; the size check covers a high
        // surrogate standing last.
        qsizetype end = at + (text[at].isHighSurrogate() && at + 1 < text.size() ? 2 : 1);
        while (end < text.size() && text[end].isMark())
            ++end;
        pieces.emplace_back(at, end);
        foldedStart.push_back(folded.size());
        folded += model::foldedForMatch(text.mid(at, end - at));
        at = end;
    }
    // One extra entry marks the end, so the entry after a piece is also where that piece stops. It
    // lies beyond any match position, which ends the first loop below in time.
    foldedStart.push_back(folded.size());
    const qsizetype found = folded.indexOf(wanted);
    if (found < 0)
        return text.toHtmlEscaped();
    // Finds the pieces holding the match's first and last folded characters. If "abc" folds to
    // itself, the starts are 0, 1, 2, 3; for "b" found is 1, and first and last both become 1. A
    // match covering part of a piece takes in the whole piece.
    std::size_t first = 0;
    while (foldedStart[first + 1] <= found)
        ++first;
    std::size_t last = first;
    while (last + 1 < pieces.size() && foldedStart[last + 1] < found + wanted.size())
        ++last;
    const qsizetype begin = pieces[first].first;
    const qsizetype end = pieces[last].second;
    // Each part is escaped after cutting, because begin and end count unescaped characters;
    // escaping first would shift them, as "&" grows to five characters.
    return text.left(begin).toHtmlEscaped() + QStringLiteral("<b>") + text.mid(begin, end - begin).toHtmlEscaped()
           + QStringLiteral("</b>") + text.mid(end).toHtmlEscaped();
}

} // namespace sorvel::tracks
