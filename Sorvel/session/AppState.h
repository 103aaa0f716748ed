#pragma once
// The application-wide state: the signed-in account (its credentials in the Secret Service), sign-in
// and sign-out, the optional signed-in session, and the user-facing operations on favourites, ignored
// tracks, playlists and collections, the support mail and the cache. Main thread: every member is
// called there and every task resumes there.

#include "Sorvel/model/Entities.h"
#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/playback/PlayingBackFrom.h"
#include "Sorvel/session/SessionState.h"
#include "SorvelLog/Log.h"
#include "server-client/Credentials.h"
#include "server-client/CredentialStore.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <stdexcept>
#include <optional>
#include <vector>

namespace sorvel::model {
struct Album;
struct Artist;
struct Collection;
struct Genre;
struct Playlist;
struct Track;
struct TrackDownload;
class Store;
} // namespace sorvel::model
namespace sorvel::playback {
class ImagePipeline;
class Playback;
class SorvelImageLibrary;
} // namespace sorvel::playback

namespace sorvel::session {

/// Where an opened search result leads: an album's page (with a track highlighted), an artist's or a
/// playlist's page. Built from the result's identifier alone.
struct SpotlightDestination {
    enum class Kind { Album, Artist, Playlist };
    Kind kind = Kind::Album;
    QString id;
    std::optional<QString> highlightedTrackId;
    friend bool operator==(const SpotlightDestination&, const SpotlightDestination&) = default;
};

/// An operation that needs the server was asked for while no account is signed in.
struct NotSignedInError : std::runtime_error {
    NotSignedInError() : std::runtime_error("Not signed in") {}
};

struct AppStateEnvironment {
    SessionEnvironment session; // persistence and settings are required
    QString keychainService = QString::fromLatin1(client::CredentialStore::kDefaultService);
    QString cacheDirectory;                    // the "SorvelCache" folder; empty: none
    QString supportEmail;                      // empty: no support mail
    std::function<void()> resetSpotlightIndex; // main thread; may be empty
    std::function<void()> pausePlayback;       // main thread; may be empty

    /// The app's own locations, settings file and store, with the system's reachability monitor, the
    /// audio output named by SORVEL_AUDIO_OUTPUT (the default one when unset) and MPRIS.
    static AppStateEnvironment standard(model::PersistenceManager& persistence, model::Settings& settings);
};

class AppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorvel::session::SessionState* sessionState READ sessionState NOTIFY sessionStateChanged)
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY signingInChanged)
    Q_PROPERTY(QString syncError READ syncError NOTIFY syncErrorChanged)
public:
    using SessionState = session::SessionState;

    explicit AppState(AppStateEnvironment environment, QObject* parent = nullptr);
    ~AppState() override;

    /// Reads the stored credentials and, when there are some and no sign-in made a session already,
    /// creates the session and restores the saved playback queue; posts "SorvelAuthChanged" either way.
    /// `signingIn` is true meanwhile. Call once.
    QCoro::Task<> start();
    /// start(), then the start-up sync of a signed-in account: the full sync while no first sync has
    /// succeeded, while no library is enabled or when "syncWhenAppStarts" is set; the refresh otherwise.
    QCoro::Task<> startAndSync();
    /// Runs startAndSync() on its own (for main()): it catches everything.
    void launch();

    /// Stores the credentials, replaces any session with a new one and posts "SorvelAuthChanged".
    /// Throws client::UserInfoInAddressError, changing nothing, for an address with user info. Sign-in
    /// and sign-out run one at a time: each waits for the one under way to end.
    QCoro::Task<> signIn(client::Credentials credentials);
    /// Pauses playback, stops every job of the session, tries once briefly to push pending remote
    /// events, wipes the account's data, removes the credentials, clears "alternateServerUrl",
    /// "initialSyncCompletedAt" and the saved play queue, drops the session and posts
    /// "SorvelAuthChanged". A wipe or removal that fails is shown in alertText. Never throws.
    QCoro::Task<> signOut();

    // Favourites and ignored tracks. Each writes the flag (and, for favourites, the queued remote event)
    // in one store transaction and then pushes the pending events; a failed save or push is thrown.
    QCoro::Task<> favorite(model::Album album);
    QCoro::Task<> unfavorite(model::Album album);
    QCoro::Task<> favorite(model::Track track);
    QCoro::Task<> unfavorite(model::Track track);
    QCoro::Task<> ignore(model::Track track);
    QCoro::Task<> unignore(model::Track track);
    /// The toggles of the views and of the like command: each flips the flag as the store holds it now
    /// (a row that is gone counts as neither favourite nor ignored). A failure is logged ("toggleFavorite
    /// error=", "toggleIgnore error=") and not thrown. After a track's favourite toggle, failed or not,
    /// the like command shows the stored flag when the track is the current one.
    QCoro::Task<> toggleFavorite(model::Album album);
    QCoro::Task<> toggleFavorite(model::Track track);
    QCoro::Task<> toggleIgnore(model::Track track);

    // Playlist and collection editing: sent to the server, then synced back. A failed addition is shown
    // in alertText and logged; the two create operations throw.
    QCoro::Task<> addTo(model::Playlist playlist, model::Track track);
    QCoro::Task<> addTo(QString playlistId, QString trackId);
    QCoro::Task<> addTo(model::Playlist playlist, QStringList trackIds);
    QCoro::Task<> addTo(model::Collection collection, QStringList albumIds);
    QCoro::Task<> addTo(model::Collection collection, model::Album album);
    /// Returns the new playlist's id. Both throw NotSignedInError without a session.
    QCoro::Task<QString> create(QString playlistName, bool isPublic);
    QCoro::Task<> create(QString collectionName);

    // Downloads. Marking writes the item's mark (an album's or a playlist's clears its tracks' marks)
    // and hands the item to the session's download manager; without a session only the mark is
    // written, each operation in one transaction. Store failures are thrown (StoreError), and a
    // downloaded file that cannot be deleted (playback::DownloadRemovalError).
    void download(const model::Artist& artist);
    void download(const model::Album& album);
    void download(const model::Playlist& playlist);
    void download(const model::Track& track);
    /// Switches "keepFavoritesDownloaded" on and downloads the favourite tracks once the event loop turns.
    void downloadFavorites();
    /// Removing a download cancels its transfer, deletes its file, clears the mark and deletes the
    /// record, so the next sync does not bring it back. An artist's or an album's marks and its tracks'
    /// records change in one transaction; a file that cannot be deleted ends that work (logged), the
    /// tracks before it removed.
    void removeDownload(const model::Artist& artist);
    void removeDownload(const model::Album& album);
    void removeDownload(const model::Track& track);
    /// Asks again for a download that failed; any other record is left alone.
    void retry(const model::TrackDownload& download);

    // Play and shuffle: each builds its list from the store and hands it to the session's playback
    // coordinator; without a session nothing happens. The coordinator ignores a start index outside
    // the list and leaves out ignored tracks (except the one started from). The operations without
    // an item to play throw StoreError when their fetch fails; the others drop it. Those that return a
    // bool give whether a session was handed a list that is not empty.
    bool play(const model::Album& album, int startIndex);
    bool shuffle(const model::Album& album);
    bool play(const model::Artist& artist);
    bool shuffle(const model::Artist& artist);
    bool play(const model::Playlist& playlist, int startIndex);
    bool shuffle(const model::Playlist& playlist);
    /// The albums' tracks, album after album, each album in disc and track order.
    void play(const std::vector<model::Album>& collection);
    /// The genre's albums by sort name, each in disc and track order.
    void play(const model::Genre& genreAlbums);
    void shuffle(const model::Genre& genreAlbums);
    /// "Instant mix": up to 200 random tracks of the first 1000 of the genres' albums, shuffled.
    void play(const std::vector<model::Genre>& genres);
    void play(const std::vector<model::Track>& tracks, int startIndex);
    /// The tracks `tracks` (a track request) finds, from the track `trackId` at `startIndex`: the
    /// track starts at once, the list is read and queued around it off the calling thread.
    void play(const QString& trackId, const model::FetchRequest& tracks, int startIndex);
    /// A view that starts playback from its rows is shown: the player loads its decoders in the
    /// background, so that the first play from it does not wait for them.
    void preparePlayback();
    void playFavorites();
    void playDownloads();
    void playFavoriteAlbums();
    /// Whole favourite albums in a random order of albums.
    void shuffleFavoriteAlbums();
    bool shuffleLibrary();
    bool shuffleFavorites();
    bool shuffleDownloads();
    /// Put the track (or the album's tracks, in order) at the front of the up-next list.
    void playNext(const model::Track& track);
    void playNext(const model::Album& album);
    /// Put the track at the end of the up-next list.
    void playLater(const model::Track& track);
    /// Append the album's tracks to the list being played, after the up-next list.
    void playLater(const model::Album& album);

    /// Opens a search result of the desktop search ("album:a1", "track:t1:a1"): closes the settings and
    /// now-playing sheets and hands the destination to the navigator. False, navigating nowhere, for an
    /// identifier that does not decode (logged and reported) and for a track without its album.
    bool handleSpotlightSearch(const QString& uniqueIdentifier);
    /// Shows the window with `text` in the search field of the section on screen (the desktop search's
    /// "more results").
    void showSearch(const QString& text) { emit searchRequested(text); }
    /// The window's navigation, and where decoding failures are reported (both may be empty).
    void setSpotlightHandlers(std::function<void(const SpotlightDestination&)> navigate,
                              std::function<void(const std::exception&)> reportError);

    /// "mailto:…" with the facts a support request needs; none without a support address.
    std::optional<QUrl> supportMailUrl() const;
    /// Empties the cache folder of finished streams; failures are logged.
    void clearCache();

    SessionState* sessionState() const { return m_session.get(); }
    /// The app's image loading over the disk cache; lives as long as the app state.
    playback::ImagePipeline& images() const { return *m_images; }
    /// The playback of whichever session is current; lives as long as the app state.
    playback::Playback& playback() const { return *m_playback; }
    bool signingIn() const { return m_signingIn; }
    /// The failure of the last full sync, empty when it succeeded (or none ran).
    QString syncError() const { return m_syncError; }
    // What the window presents, owned here: the operations raise and clear the sheets and alerts;
    // the window reads and dismisses them through shell::WindowState. The sheets of one track are open
    // while their track is set.
    QString alertText() const { return m_alertText; }
    void setAlertText(const QString& text);
    bool showForbiddenCollectionManagementAlert() const { return m_forbiddenCollectionAlert; }
    void setShowForbiddenCollectionManagementAlert(bool show);
    bool showSettingsSheet() const { return m_showSettingsSheet; }
    void setShowSettingsSheet(bool show);
    bool showUpNextInspector() const { return m_showUpNextInspector; }
    void setShowUpNextInspector(bool show);
    bool showNowPlayingSheet() const { return m_showNowPlayingSheet; }
    void setShowNowPlayingSheet(bool show);
    const std::optional<model::Track>& showAddToPlaylistSheetForTrack() const { return m_addToPlaylistTrack; }
    void setShowAddToPlaylistSheetForTrack(std::optional<model::Track> track);
    const std::optional<model::Track>& showTrackInfoSheet() const { return m_trackInfoTrack; }
    void setShowTrackInfoSheet(std::optional<model::Track> track);
    /// Closes the settings and now-playing sheets, as every navigation does first.
    void closeNavigationSheets();

    /// The app's store and settings, for the views' controllers.
    model::PersistenceManager& persistence() const { return *m_environment.session.persistence; }
    model::Settings& settings() const { return *m_environment.session.settings; }

    /// The playlist tracks were last added to: (id, name).
    std::optional<std::pair<QString, QString>> lastPlaylistAddedTo() const { return m_lastPlaylistAddedTo; }
    /// One per run; sent with every playback report.
    QUuid playSessionId() const { return m_playSessionId; }

signals:
    void sessionStateChanged();
    void signingInChanged();
    void syncErrorChanged();
    void alertTextChanged();
    void showForbiddenCollectionManagementAlertChanged();
    void showSettingsSheetChanged();
    void showUpNextInspectorChanged();
    void showNowPlayingSheetChanged();
    void showAddToPlaylistSheetForTrackChanged();
    void showTrackInfoSheetChanged();
    /// showSearch(): the window comes forward and its section's search field takes the text.
    void searchRequested(const QString& text);
    /// A sign-in or sign-out ended (the next one waiting may start).
    void accountChangeEnded();
    /// The account changed: the launch found its state, a sign-in made a session or a sign-out ended one.
    void authChanged();
    /// A track's favourite flag was changed here and sent to the server (or kept to be sent).
    void trackFavoriteChanged(const QString& trackId, bool favorite);

private:
    QCoro::Task<std::optional<client::Credentials>> readCredentials();
    void adoptSession(std::unique_ptr<SessionState> session);
    QCoro::Task<> endSession();
    /// A start, sign-in or sign-out runs once none of them runs any more: this waits for that and
    /// marks one running; the AccountTurn made next ends it.
    QCoro::Task<> waitForAccountTurn();
    struct AccountTurn {
        QPointer<AppState> m_app;
        ~AccountTurn();
    };
    QCoro::Task<> startNow();
    QCoro::Task<> signOutNow();
    /// Clears the artist's (when given) and the albums' marks and removes their tracks' downloads.
    void removeDownloads(const std::optional<QString>& artistId, const std::vector<model::Album>& albums);
    QCoro::Task<> changeFavorite(model::Entity entity, QString id, bool favorite);
    /// The current track and the like command follow the stored favourite flag of `trackId`.
    void mirrorFavorite(const QString& trackId);
    QCoro::Task<> pushRemoteEvents();
    /// Whether the server took the tracks.
    QCoro::Task<bool> addTracks(QString playlistId, QStringList trackIds);
    enum class Edit { PlaylistTracks, CollectionAlbums, CollectionAlbum };
    /// Sends the addition, then syncs the changed playlist or collections back. A refused addition is
    /// shown in alertText; a failed sync-back is logged.
    QCoro::Task<bool> sendThenSync(Edit edit, QString targetId, QStringList itemIds);
    void reportEditFailure(const QString& what, const std::exception& error);
    void setSignedIn(bool signingIn);
    std::unique_ptr<SessionState> makeSession(client::Credentials credentials);
    model::Store& store() const;
    /// A play the user started failed to read its list: logged, and shown in alertText.
    void reportPlayFailure(const QString& operation, const QString& what, const std::exception& error);
    /// Hands a play or shuffle over to the session's coordinator; nothing without a session.
    /// True when there was a session and something to play.
    bool handOver(const std::vector<model::Track>& tracks, std::optional<int> startIndex, playback::PlayingBackFrom from);

    AppStateEnvironment m_environment;
    client::CredentialStore m_credentialStore;
    std::shared_ptr<spdlog::logger> m_log;
    QUuid m_playSessionId;
    // App-wide; outlive every session. The library is the artwork on disk that the pipeline reads.
    std::unique_ptr<playback::SorvelImageLibrary> m_imageLibrary;
    std::unique_ptr<playback::ImagePipeline> m_images;
    std::unique_ptr<playback::Playback> m_playback; // app-wide; follows the session's coordinator
    std::unique_ptr<SessionState> m_session;
    bool m_signingIn = false;
    bool m_changingAccount = false; // a sign-in or sign-out is under way
    bool m_lastFullSyncSucceeded = false;
    QString m_syncError;
    QString m_alertText;
    bool m_forbiddenCollectionAlert = false;
    bool m_showSettingsSheet = false;
    bool m_showUpNextInspector = false;
    bool m_showNowPlayingSheet = false;
    std::optional<model::Track> m_addToPlaylistTrack;
    std::optional<model::Track> m_trackInfoTrack;
    std::optional<std::pair<QString, QString>> m_lastPlaylistAddedTo;
    std::function<void(const SpotlightDestination&)> m_spotlightNavigate;
    std::function<void(const std::exception&)> m_spotlightReportError;
};

} // namespace sorvel::session
