#include "Sorvel/tracks/SearchSuggestionsModel.h"

#include "BlurhashImage/ArtworkSource.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/shell/RouteManager.h"

#include <qcoro/qcorotask.h>

namespace sorvel::tracks {

namespace {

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

QString counted(qint64 n, const char* one, const char* many)
{
    return n == 1 ? SearchSuggestionsModel::tr(one) : SearchSuggestionsModel::tr(many).arg(n);
}

} // namespace

SearchSuggestionsModel::SearchSuggestionsModel(QObject* parent)
    : QAbstractListModel(parent), m_timer(std::make_unique<QtDebounceTimer>())
{
}

SearchSuggestionsModel::~SearchSuggestionsModel() = default;

void SearchSuggestionsModel::setSearch(std::shared_ptr<LibrarySearch> search)
{
    m_search = std::move(search);
}

void SearchSuggestionsModel::setTimer(std::unique_ptr<DebounceTimer> timer)
{
    m_timer = std::move(timer);
}

void SearchSuggestionsModel::setAppState(session::AppState* appState)
{
    if (appState == m_appState)
        return;
    m_appState = appState;
    m_search = appState ? std::make_shared<LibrarySearch>(appState->persistence()) : nullptr;
    emit appStateChanged();
    if (!m_term.isEmpty())
        setTerm(m_term);
}

QObject* SearchSuggestionsModel::appStateObject() const
{
    return m_appState;
}

void SearchSuggestionsModel::setAppStateObject(QObject* appState)
{
    setAppState(qobject_cast<session::AppState*>(appState));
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
    const QString term = m_term;
    QPointer<SearchSuggestionsModel> self{this};
    QCoro::connect(m_search->search(term), this, [self, term](const SearchResult& result) {
        // Always from the event loop, also when the read was done before the search was awaited, so
        // the term it is checked against is the one typed meanwhile.
        QMetaObject::invokeMethod(self.data(), [self, term, result] {
            if (!self)
                return;
            const bool current = term == self->m_term;
            if (current)
                self->apply(result);
            emit self->searchFinished(term, current);
        }, Qt::QueuedConnection);
    });
}

void SearchSuggestionsModel::apply(const SearchResult& result)
{
    beginResetModel();
    m_rows = rowsFor(result);
    endResetModel();
    m_hasResult = true;
    emit resultChanged();
    setCurrentIndex(-1);
}

std::vector<SearchSuggestionsModel::Row> SearchSuggestionsModel::rowsFor(const SearchResult& result)
{
    std::vector<Row> rows;
    rows.reserve(result.albumArtists.size() + result.albums.size() + result.playlists.size() + result.tracks.size());
    const QString artists = tr("Artists");
    for (const SearchArtist& a : result.albumArtists) {
        Row row{QStringLiteral("artist"), artists, a.name.value_or(tr("Untitled artist")),
                counted(a.albumCount, "1 album", "%1 albums"), blurhashimage::artworkSource(a.id, a.imageTag),
                a.blurhash.value_or(QString{}), std::nullopt, false};
        if (a.id && !a.id->isEmpty())
            row.destination = shell::ActiveView::artist(*a.id);
        rows.push_back(std::move(row));
    }
    const QString albums = tr("Albums");
    for (const SearchAlbum& a : result.albums) {
        Row row{QStringLiteral("album"), albums, a.name.value_or(tr("Untitled album")), a.artistName,
                blurhashimage::artworkSource(a.id, a.imageTag), a.blurhash.value_or(QString{}), std::nullopt, true};
        if (a.id && !a.id->isEmpty())
            row.destination = shell::ActiveView::album(a.artistId, *a.id, std::nullopt);
        rows.push_back(std::move(row));
    }
    const QString playlists = tr("Playlists");
    for (const SearchPlaylist& p : result.playlists) {
        Row row{QStringLiteral("playlist"), playlists, p.name.value_or(tr("Untitled playlist")),
                counted(p.itemCount, "1 track", "%1 tracks"), blurhashimage::artworkSource(p.id, p.imageTag),
                p.blurhash.value_or(QString{}), std::nullopt, true};
        if (p.id && !p.id->isEmpty())
            row.destination = shell::ActiveView::playlist(*p.id);
        rows.push_back(std::move(row));
    }
    const QString tracks = tr("Tracks");
    for (const SearchTrack& t : result.tracks) {
        const QString subtitle = t.hasAlbum
                                     ? t.albumName.value_or(tr("Untitled album")) + QStringLiteral(" · ") + t.artistsText
                                     : t.artistsText;
        Row row{QStringLiteral("track"), tracks, t.name.value_or(tr("Untitled")), subtitle,
                blurhashimage::artworkSource(t.imageItemId, t.imageTag), t.blurhash.value_or(QString{}), std::nullopt,
                true};
        // The track opens on its album's page; without an album it has nowhere to go.
        if (t.hasAlbum && t.albumId && !t.albumId->isEmpty())
            row.destination = shell::ActiveView::album(t.albumArtistId, *t.albumId, t.id);
        rows.push_back(std::move(row));
    }
    return rows;
}

void SearchSuggestionsModel::setCurrentIndex(int index)
{
    if (index < -1 || index >= rowCount())
        index = -1;
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit currentIndexChanged();
}

void SearchSuggestionsModel::moveCurrent(int step)
{
    if (step == 0 || m_rows.empty())
        return;
    for (int i = m_currentIndex + step; i >= 0 && i < rowCount(); i += step) {
        if (m_rows[static_cast<std::size_t>(i)].destination) {
            setCurrentIndex(i);
            return;
        }
    }
    if (step < 0)
        setCurrentIndex(-1);   // up from the first row: back in the field
}

bool SearchSuggestionsModel::open(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    const Row& r = m_rows[static_cast<std::size_t>(row)];
    if (!r.destination || !m_routes)
        return false;
    if (r.clearsSheets && m_appState) {
        m_appState->setShowSettingsSheet(false);
        m_appState->setShowNowPlayingSheet(false);
    }
    m_routes->navigate(*r.destination);
    return true;
}

int SearchSuggestionsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant SearchSuggestionsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return row.title;
    case KindRole: return row.kind;
    case SectionRole: return row.section;
    case SubtitleRole: return row.subtitle;
    case ArtworkSourceRole: return row.artworkSource;
    case BlurhashRole: return row.blurhash;
    case EnabledRole: return row.destination.has_value();
    case DestinationRole: return row.destination ? row.destination->toString() : QString{};
    default: return {};
    }
}

QHash<int, QByteArray> SearchSuggestionsModel::roleNames() const
{
    return {{KindRole, "kind"},          {SectionRole, "section"}, {TitleRole, "title"},
            {SubtitleRole, "subtitle"},  {ArtworkSourceRole, "artworkSource"},
            {BlurhashRole, "blurhash"},  {EnabledRole, "rowEnabled"}, {DestinationRole, "destination"}};
}

} // namespace sorvel::tracks
