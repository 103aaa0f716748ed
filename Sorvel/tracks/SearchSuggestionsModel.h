#pragma once
// The suggestions under a section's search field: 300 ms after the term last changed the library is
// searched by name, and the album artists, albums, playlists and tracks found become rows in four
// sections. The rows of the previous term stay until the new result arrives; a result whose term is
// no longer the current one is dropped. A row opens its page; a row whose page has no id to open is
// shown disabled. The result brings the first rows of each section; the others are read a window at
// a time on the search's thread when the list first asks for them, so the number of rows has no
// limit. Main thread.

#include "Sorvel/shell/ActiveView.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/tracks/LibrarySearch.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <chrono>
#include <functional>
#include <set>
#include <utility>
#include <memory>
#include <optional>
#include <vector>

namespace sorvel::session {
class AppState;
}
namespace sorvel::shell {
class RouteManager;
}

namespace sorvel::tracks {

/// Waits before a search; tests drive their own.
class DebounceTimer {
public:
    virtual ~DebounceTimer() = default;
    /// (Re)starts the wait; `fire` runs once when it ends, unless stopped or restarted first.
    virtual void start(std::chrono::milliseconds wait, std::function<void()> fire) = 0;
    virtual void stop() = 0;
};

class SearchSuggestionsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sorvel::shell::RouteManager* routes READ routes WRITE setRoutes NOTIFY routesChanged)
    /// The search field's text, as typed.
    Q_PROPERTY(QString term READ term WRITE setTerm NOTIFY termChanged)
    /// No result yet for this list: the progress row shows.
    Q_PROPERTY(bool loading READ loading NOTIFY resultChanged)
    /// A result is shown and none of its four lists has a row: "No results.".
    Q_PROPERTY(bool noResults READ noResults NOTIFY resultChanged)
    /// The row Return opens; -1: none.
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // "artist", "album", "playlist", "track"
        SectionRole,                 // the section's title
        TitleRole,
        SubtitleRole,
        ArtworkSourceRole,
        BlurhashRole,
        EnabledRole,
        DestinationRole, // what the row opens, as text (tests, accessibility)
        TitleMarkupRole, // the title as styled text, the part that matches the term in bold
    };
    Q_ENUM(Role)

    struct Row {
        QString kind;
        QString section;
        QString title;
        QString subtitle;
        QUrl artworkSource;
        QString blurhash;
        std::optional<shell::ActiveView> destination; // none: disabled
        bool clearsSheets = false;                    // album, playlist and track rows close the sheets first
    };

    static constexpr std::chrono::milliseconds kWait{300};

    explicit SearchSuggestionsModel(QObject* parent = nullptr);
    ~SearchSuggestionsModel() override;

    /// Searches through `search` and waits with `timer` (tests); QML sets appState instead.
    void setSearch(std::shared_ptr<LibrarySearch> search);
    void setTimer(std::unique_ptr<DebounceTimer> timer);
    void setAppState(session::AppState* appState);
    shell::RouteManager* routes() const { return m_routes; }
    void setRoutes(shell::RouteManager* routes);

    QString term() const { return m_term; }
    /// `text` as styled text (escaped), the first part that matches `term` ignoring case and accents in
    /// bold, whole characters with their accents; plain when nothing matches.
    static QString markMatch(const QString& text, const QString& term);
    void setTerm(const QString& term);
    bool loading() const { return !m_hasResult; }
    bool noResults() const { return m_hasResult && rowCount() == 0; }
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);

    /// Moves the current row to the next (1) or previous (-1) enabled row.
    Q_INVOKABLE void moveCurrent(int step);
    /// Opens the row's page (closing the sheets first where the row says so); a disabled row opens
    /// nothing. Returns whether it opened one.
    Q_INVOKABLE bool open(int row);
    Q_INVOKABLE bool openCurrent() { return open(m_currentIndex); }

    /// Searches started (a term replaced within the wait starts none).
    int searchesStarted() const { return m_searchesStarted; }
    /// The rows a result shows at once: those it brings, section by section.
    static std::vector<Row> rowsFor(const SearchResult& result);
    /// Windows of rows being read.
    int windowsPending() const { return static_cast<int>(m_pending.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void appStateChanged();
    void routesChanged();
    void termChanged();
    void resultChanged();
    void currentIndexChanged();
    /// A search ended; `applied` is false when its term was no longer current.
    void searchFinished(const QString& term, bool applied);
    /// A window of rows was read and shown.
    void windowRead();

private:
    /// One of the four sections: its rows are read in windows of kWindow, the first with the result.
    struct Section {
        std::size_t start = 0; // its first row in the list
        std::size_t count = 0;
        std::vector<std::optional<std::vector<Row>>> windows;
    };
    static constexpr std::size_t kWindow = LibrarySearch::kFirstRows;

    void startSearch();
    void apply(const SearchResult& result);
    /// The section of a row of the list, and the row's place in it.
    std::pair<std::size_t, std::size_t> locate(int row) const;
    /// The row when its window has been read, else null (and its window is asked for).
    const Row* rowAt(int row) const;
    void readWindow(std::size_t section, std::size_t window);

    QPointer<session::AppState> m_appState;
    QPointer<shell::RouteManager> m_routes;
    std::shared_ptr<LibrarySearch> m_search;
    std::unique_ptr<DebounceTimer> m_timer;
    QString m_term;
    QString m_resultTerm; // the term the rows shown were found for
    bool m_hasResult = false;
    int m_searchesStarted = 0;
    int m_currentIndex = -1;
    SearchResult m_result;
    std::array<Section, 4> m_sections; // artists, albums, playlists, tracks
    int m_rowCount = 0;
    int m_generation = 0; // a window read for an earlier result is dropped
    mutable std::set<std::pair<std::size_t, std::size_t>> m_pending;
};

} // namespace sorvel::tracks
