#pragma once
// Continue listening: one card for each of the ten sources played from most recently, newest first,
// live on the play history and on the sources' tables. A card is keyed by its kind and its id (a
// genre's name), and knows its page and its Play and Shuffle.

#include "Sorvel/model/LiveQueryModel.h"
#include "Sorvel/shell/ActiveView.h"

#include <QtQml/qqmlregistration.h>

namespace sorvel::session {
class AppState;
}

namespace sorvel::library::home {

/// What a card shows, as the store had it when its window was read.
struct HistoryCard {
    enum class Kind { Genre, Playlist, Album, Artist, Favorites, Downloads };
    Kind kind = Kind::Favorites;
    QString id; // the server id, a genre's name (empty without one), or "favorites"/"downloads"
    QString title;
    QUrl artwork; // albums, artists and playlists
    QString blurhash;
    std::optional<QString> artistId; // an album's linked artist

    /// "album", "artist", "playlist", "genre", "favorites", "downloads".
    QString kindName() const;
};

class ContinueListeningModel : public model::LiveQueryModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Home screen's sections")
public:
    enum Role { KindRole = Qt::UserRole + 1, ItemIdRole, TitleRole, ArtworkRole, BlurhashRole, KeyRole };

    /// `appState` plays the cards; none: Play and Shuffle do nothing (tests of the list alone).
    ContinueListeningModel(model::PersistenceManager& persistence, session::AppState* appState, QObject* parent = nullptr);
    ~ContinueListeningModel() override;

    QHash<int, QByteArray> roleNames() const override;
    std::optional<HistoryCard> card(int row) const;

    /// The card's page: the album (with its artist), artist, playlist or genre page, the favourite songs
    /// or the downloads.
    Q_INVOKABLE sorvel::shell::ActiveView destination(int row) const;
    /// Plays or shuffles the card's whole source again. A source gone from the store plays nothing.
    Q_INVOKABLE void play(int row);
    Q_INVOKABLE void shuffle(int row);

protected:
    std::shared_ptr<const Window> readWindow(model::Store& store, const model::FetchRequest& request) const override;
    QVariant windowData(const Window& window, int offsetInWindow, int role) const override;

private:
    struct Cards : Window {
        std::vector<std::optional<HistoryCard>> rows;
    };
    void run(int row, bool shuffled);

    session::AppState* m_appState;
};

} // namespace sorvel::library::home
