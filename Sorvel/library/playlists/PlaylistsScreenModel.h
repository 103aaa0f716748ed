#pragma once
// The playlists screen: every playlist by sort name with its artwork (its own, else a mosaic of its
// covers), number of entries and length; empty ones only while "showEmptyPlaylists" is on (the
// default). Main thread.

#include "Sorvel/library/collections/CountedRecordModel.h"
#include "Sorvel/library/collections/ScreenSources.h"
#include "Sorvel/model/Entities.h"

#include <QAbstractItemModel>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace sorvel::library {

/// A playlist's entry count, their length and, without a picture of its own, its mosaic's covers.
RowFacts playlistFacts(model::Store& store, const model::Playlist& playlist);

class PlaylistsScreenModel : public ScreenSources {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY showEmptyChanged)
    Q_PROPERTY(QString toggleText READ toggleText NOTIFY showEmptyChanged)
    Q_PROPERTY(QAbstractItemModel* playlists READ playlists NOTIFY playlistsChanged)
    Q_PROPERTY(bool empty READ isEmpty NOTIFY countChanged)
public:
    enum Role {
        PlaylistIdRole = Qt::UserRole + 1,
        NameRole,
        SubtitleRole,
        EntryCountRole,
        ArtworkRole,
        BlurhashRole,
        CoversRole,
        DurationRole
    };

    explicit PlaylistsScreenModel(QObject* parent = nullptr);
    ~PlaylistsScreenModel() override;

    bool showEmpty() const;
    QString toggleText() const;
    QAbstractItemModel* playlists() const { return m_playlists.get(); }
    bool isEmpty() const { return !m_playlists || m_playlists->count() == 0; }

    /// Inverts "showEmptyPlaylists".
    Q_INVOKABLE void toggleShowEmpty();

signals:
    void showEmptyChanged();
    void playlistsChanged();
    void countChanged();

protected:
    void rebuild() override;
    void followSettings(model::Settings& settings) override;

private:
    void showEmptySettingChanged();
    std::unique_ptr<CountedRecordModel<model::Playlist>> m_playlists;
};

} // namespace sorvel::library
