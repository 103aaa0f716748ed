#pragma once
// The up-next list of the inspector: the explicitly queued items, then the rest of the list being
// played, in the order the player takes them. A new pair of lists changes only the rows that differ
// (a skip removes the first row, a queued track inserts one); an unchanged pair changes nothing. The
// rows' tracks are read with one query on a reader thread, again when the store changes, and a failed
// read keeps the rows as they were. Activating row r names its item and its offset r + 1. Main thread.

#include "Sorvel/model/Entities.h"
#include "SorvelPlayer/SorvelPlayerItem.h"

#include <QAbstractListModel>
#include <QHash>
#include <QMetaObject>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace sorvel::model { class PersistenceManager; struct StoreChange; }
namespace sorvel::shell { class CurrentPlayback; }

namespace sorvel::nowplaying {

class UpNextModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        TrackIdRole = Qt::UserRole + 1,
        HasTrackRole,
        TitleRole,
        ArtistsRole,
        DurationTextRole,
        ArtworkSourceRole,
        BlurhashRole,
    };

    /// What a row shows of its track.
    struct RowData {
        QString title;
        QString artists;
        QString durationText;
        QUrl artworkSource;
        QString blurhash;
    };

    explicit UpNextModel(model::PersistenceManager& persistence, QObject* parent = nullptr);
    ~UpNextModel() override;

    /// Follows the current coordinator's lists and sends activations to its command stream.
    void follow(shell::CurrentPlayback& playback);

    /// The coordinator's two lists, as they are now.
    void setLists(const std::vector<player::SorvelPlayerItem>& upNext,
                  const std::vector<player::SorvelPlayerItem>& upcoming);

    int count() const { return int(m_ids.size()); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The item of a row; empty outside the list.
    QString itemId(int row) const;
    /// The track of a row as it shows; none when the track is not in the store (or not read yet).
    std::optional<RowData> rowData(int row) const;

    /// Double click or Return on a row.
    Q_INVOKABLE void activate(int row);

    static RowData rowDataOf(const model::Track& track);

signals:
    void countChanged();
    /// Row `offset - 1` was activated while it showed `itemId`.
    void activated(const QString& itemId, int offset);
    /// A read of the rows' tracks finished (also when it failed).
    void fetched();

private:
    /// Reads the tracks of `ids` on the reader thread and applies them on the main thread.
    void fetch(QStringList ids);
    void apply(const QStringList& asked, const QHash<QString, RowData>& rows);
    void onTablesChanged(const model::StoreChange& change);

    model::PersistenceManager& m_persistence;
    shell::CurrentPlayback* m_playback = nullptr;
    std::vector<QString> m_ids;          // the rows' items, up-next first
    std::vector<player::SorvelPlayerItem> m_upNext, m_upcoming;
    QHash<QString, RowData> m_rows;      // by track id; an id missing here shows an empty row
    QMetaObject::Connection m_queueConnection;
    QThreadPool m_reader;                // one thread; goes first, so no read outlives the model
};

} // namespace sorvel::nowplaying
