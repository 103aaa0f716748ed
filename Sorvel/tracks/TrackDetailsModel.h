#pragma once
// The rows of the track detail sheet ("Details") for one track: identifier, dates, codec, container,
// bit rate, normalisation gain, the download's format and size when it has one. Read when the track
// id is set; the sheet does not follow later changes. Main thread.

#include "Sorvel/tracks/TrackDetailsFormatter.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace sorvel::model {
class Store;
}
namespace sorvel::session {
class AppState;
}

namespace sorvel::tracks {

class TrackDetailsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString trackId READ trackId WRITE setTrackId NOTIFY trackIdChanged)
    /// The sheet's heading: the track's title and its artist line ("" while no stored track is named).
    Q_PROPERTY(QString title READ title NOTIFY rowsRead)
    Q_PROPERTY(QString artists READ artists NOTIFY rowsRead)
public:
    enum Role { SectionRole = Qt::UserRole + 1, LabelRole, ValueRole, DisabledRole, GroupRole, IdentifierRole, HeadingRole };
    Q_ENUM(Role)

    struct Row {
        int group = 0;   // the sheet's section, from 0
        QString section; // its header: "" or "Download info"
        QString label;
        DetailValue value;
        bool identifier = false; // the track's id: set as code
    };

    explicit TrackDetailsModel(QObject* parent = nullptr);

    /// The rows for `trackId` as `store` holds it now.
    static std::vector<Row> rowsFor(model::Store& store, const QString& trackId, const TrackDetailsFormatter& format);

    void setAppState(session::AppState* appState);
    QString trackId() const { return m_trackId; }
    void setTrackId(const QString& trackId);
    QString title() const { return m_title; }
    QString artists() const { return m_artists; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void appStateChanged();
    void trackIdChanged();
    void rowsRead();

private:
    void reload();

    QPointer<session::AppState> m_appState;
    QString m_trackId;
    std::vector<Row> m_rows;
    QString m_title;
    QString m_artists;
};

} // namespace sorvel::tracks
