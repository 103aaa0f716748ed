#pragma once
// The playlist page: the playlist's entries in the playlist's own order (also those whose tracks lie in
// a disabled library), and playing from an activated entry. A play names no source, so its history
// rows name no playlist. Main thread.

#include "Sorvel/library/collections/ScreenSources.h"
#include "Sorvel/model/Entities.h"
#include "Sorvel/model/LiveQueryModel.h"

#include <QAbstractItemModel>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace sorvel::library {

/// A playlist's entries with what a row shows of each entry's track.
class PlaylistEntriesModel : public model::LiveQueryModel {
    Q_OBJECT
public:
    enum Role {
        EntryIdRole = Qt::UserRole + 1, TrackIdRole, TitleRole, ArtistsRole, AlbumRole, DurationRole, PositionRole,
        ArtworkRole, BlurhashRole,
    };
    struct Entry {
        model::PlaylistItem item;
        std::optional<model::Track> track;   // none: the entry's track is gone
    };

    PlaylistEntriesModel(model::PersistenceManager& persistence, model::FetchRequest request, QObject* parent = nullptr);
    ~PlaylistEntriesModel() override;

    QHash<int, QByteArray> roleNames() const override;
    std::optional<Entry> entry(int row) const;

protected:
    std::shared_ptr<const Window> readWindow(model::Store& store, const model::FetchRequest& request) const override;
    QVariant windowData(const Window& window, int offsetInWindow, int role) const override;

private:
    struct Rows;
};

class PlaylistPageModel : public ScreenSources {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString playlistId READ playlistId WRITE setPlaylistId NOTIFY playlistIdChanged)
    Q_PROPERTY(QAbstractItemModel* entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
public:
    /// Hands a list over to be played from a start index, with no source.
    using Player = std::function<void(const std::vector<model::Track>& tracks, int startIndex)>;

    explicit PlaylistPageModel(QObject* parent = nullptr);
    ~PlaylistPageModel() override;

    QString playlistId() const { return m_playlistId; }
    void setPlaylistId(const QString& id);
    QAbstractItemModel* entries() const { return m_entries.get(); }
    PlaylistEntriesModel* entryList() const { return m_entries.get(); }
    /// The playlist's name ("Untitled playlist" without one); empty when no such playlist is stored.
    QString title() const;
    /// Replaces the application state's play (tests).
    void setPlayer(Player player) { m_player = std::move(player); }

    /// Plays the playlist's tracks, in the playlist's order, from the entry at `row`. Entries whose
    /// track is gone are left out of the list, and the start follows the activated entry; an entry
    /// without a track plays nothing.
    Q_INVOKABLE void play(int row);

signals:
    void playlistIdChanged();
    void entriesChanged();
    void titleChanged();

protected:
    void rebuild() override;

private:
    QString m_playlistId;
    std::unique_ptr<PlaylistEntriesModel> m_entries;
    std::unique_ptr<model::RecordListModel<model::Playlist>> m_playlist;
    Player m_player;
};

} // namespace sorvel::library
