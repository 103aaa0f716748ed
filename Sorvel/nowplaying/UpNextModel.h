#pragma once
// The up-next list of the inspector: the explicitly queued items, then the rest of the list being
// played, in the order the player takes them. A new pair of lists changes only the rows that differ
// (a skip removes the first row, a queued track inserts one); an unchanged pair changes nothing. The
// tracks of the rows the view shows (and a margin around them) are read with one query on a reader
// thread, again when the store changes, and a failed read keeps the rows as they were; rows far from
// the view are not read, so a queue of 100,000 items costs one small read. Activating row r names its
// item and its offset r + 1. Main thread.

#include "Sorvel/model/Entities.h"
#include "SorvelPlayer/SorvelPlayerItem.h"

#include <QAbstractListModel>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace sorvel::model {
class PersistenceManager;
struct StoreChange;
} // namespace sorvel::model
namespace sorvel::playback {
class Playback;
}

namespace sorvel::nowplaying {

class UpNextModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    /// What the rows' song menu does (the tracks' SongMenuModel); none: no menu.
    Q_PROPERTY(QObject* menuActions READ menuActions NOTIFY menuActionsChanged)
    /// Items were queued explicitly: only those can be cleared (the list being played stays).
    Q_PROPERTY(bool canClear READ canClear NOTIFY countChanged)
    /// The track playing now, shown above the list.
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY currentChanged)
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY currentChanged)
    Q_PROPERTY(QString currentArtists READ currentArtists NOTIFY currentChanged)
    Q_PROPERTY(QString currentDurationText READ currentDurationText NOTIFY currentChanged)
    Q_PROPERTY(QUrl currentArtworkSource READ currentArtworkSource NOTIFY currentChanged)
    Q_PROPERTY(QString currentBlurhash READ currentBlurhash NOTIFY currentChanged)
    /// "Playing from <source>" for the list the current play was started from; empty without one.
    Q_PROPERTY(QString playingFrom READ playingFrom NOTIFY currentChanged)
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
        bool operator==(const RowData&) const = default;
    };

    explicit UpNextModel(model::PersistenceManager& persistence, QObject* parent = nullptr);
    ~UpNextModel() override;

    /// Follows the current coordinator's lists and sends activations to its command stream.
    void follow(playback::Playback& playback);

    /// The coordinator's two lists, as they are now.
    void setLists(const std::vector<player::SorvelPlayerItem>& upNext, const std::vector<player::SorvelPlayerItem>& upcoming);

    int count() const { return int(m_ids.size()); }
    bool canClear() const { return !m_upNext.empty(); }
    /// How many of the rows are explicitly queued (they come first).
    int upNextCount() const { return int(m_upNext.size()); }

    /// The track playing now (none: nothing plays) and the name of where its play was started from
    /// (empty: no source, or one without a name).
    void setCurrent(const std::optional<model::Track>& track, const QString& playingFrom);
    bool hasCurrent() const { return m_current.has_value(); }
    QString currentTitle() const { return m_current ? m_current->title : QString(); }
    QString currentArtists() const { return m_current ? m_current->artists : QString(); }
    QString currentDurationText() const { return m_current ? m_current->durationText : QString(); }
    QUrl currentArtworkSource() const { return m_current ? m_current->artworkSource : QUrl(); }
    QString currentBlurhash() const { return m_current ? m_current->blurhash : QString(); }
    QString playingFrom() const { return m_playingFrom; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The item of a row; empty outside the list.
    QString itemId(int row) const;
    /// The track of a row as it shows; none when the track is not in the store (or not read yet).
    std::optional<RowData> rowData(int row) const;
    /// Whether the row's track has been read (found or not).
    bool isRead(int row) const;
    /// How many distinct tracks are kept read.
    int readCount() const { return int(m_rows.size()); }

    /// Rows read beyond each end of the shown ones, so a scroll finds them read.
    static constexpr int kMargin = 60;
    /// Read tracks kept before those far from the view are dropped.
    static constexpr int kKeptReads = 2000;

    /// The view shows rows `first` to `last`: their tracks (and the margin's) are read when not yet.
    Q_INVOKABLE void setVisibleRows(int first, int last);

    QObject* menuActions() const { return m_menuActions; }
    void setMenuActions(QObject* actions);

    /// Double click or Return on a row.
    Q_INVOKABLE void activate(int row);
    /// The header's Clear: empties the explicitly queued items.
    Q_INVOKABLE void clear();
    /// "Remove from Up Next" on a row that showed `shownId` (empty: whatever it shows now): takes out that
    /// row's item, only while that item still stands there.
    Q_INVOKABLE void remove(int row, const QString& shownId = {});

    static RowData rowDataOf(const model::Track& track);

signals:
    void countChanged();
    void menuActionsChanged();
    /// Row `offset - 1` was activated while it showed `itemId`.
    void activated(const QString& itemId, int offset);
    /// A read of the rows' tracks finished (also when it failed).
    void fetched();
    void currentChanged();
    void clearRequested();
    void removeRequested(int row, const QString& itemId);

private:
    /// Reads the tracks of `ids` on the reader thread and applies them on the main thread.
    void fetch(QStringList ids);
    /// Reads the tracks of the shown rows (and the margin's) not read or being read yet; `again`: all of them.
    void fetchShown(bool again = false);
    void apply(const QStringList& asked, const QHash<QString, RowData>& rows);
    void onTablesChanged(const model::StoreChange& change);
    /// The coordinator's current track and play source, again.
    void followCurrent();

    model::PersistenceManager& m_persistence;
    playback::Playback* m_playback = nullptr;
    QPointer<QObject> m_menuActions;
    std::vector<QString> m_ids; // the rows' items, up-next first
    std::vector<player::SorvelPlayerItem> m_upNext, m_upcoming;
    // By track id: read and found, or read and not in the store (an empty row); not here: not read.
    QHash<QString, std::optional<RowData>> m_rows;
    std::optional<RowData> m_current;
    QString m_playingFrom;
    QSet<QString> m_reading; // asked for and not answered yet
    int m_firstShown = 0, m_lastShown = 40;
    QMetaObject::Connection m_queueConnection;
    QThreadPool m_reader; // one thread; goes first, so no read outlives the model
};

} // namespace sorvel::nowplaying
