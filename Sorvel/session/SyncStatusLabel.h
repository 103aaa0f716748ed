#pragma once
// What the sync status label shows for a running step: one line of text naming the step and either a
// spinning indicator or a progress ring. The QML component SyncStatusLabel.qml only draws these values.

#include "Sorvel/model/SyncType.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorvel::session {

using SyncType = model::SyncType;

struct SyncStatusLabelContent {
    QString text;             // "Syncing artists", translated when a translation is installed
    bool determinate = false; // true: a ring filled to `progress`; false: a spinner
    double progress = 0.0;    // current / total; above 1 when current exceeds total; 0 for a zero total
    qint64 current = 0;       // a counted step's count and total; 0 without
    qint64 total = 0;
    QString countText; // "1,240 of 5,600 tracks"; empty without a total
};

/// Pure: the label's content for `syncType`.
SyncStatusLabelContent syncStatusLabelContent(const SyncType& syncType);

/// The label's view model: the embedding view hands it the stored step (the JSON text of the setting
/// "syncType", empty for none) and binds to the derived properties. Main thread.
class SyncStatusLabelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString syncTypeJson READ syncTypeJson WRITE setSyncTypeJson NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool determinate READ determinate NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    /// How far a counted step has come, for a bar with its count: the items so far (at most the
    /// total) and the total; both 0 while the step has no total.
    Q_PROPERTY(qint64 current READ current NOTIFY changed)
    Q_PROPERTY(qint64 total READ total NOTIFY changed)
    /// The count in words, "1,240 of 5,600 tracks"; empty while the step has no total.
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
public:
    explicit SyncStatusLabelModel(QObject* parent = nullptr);

    QString syncTypeJson() const { return m_json; }
    /// Text that does not decode counts as no step.
    void setSyncTypeJson(const QString& json);
    void setSyncType(const std::optional<SyncType>& syncType);

    bool active() const { return m_syncType.has_value(); }
    QString text() const { return m_content.text; }
    bool determinate() const { return m_content.determinate; }
    double progress() const { return m_content.progress; }
    qint64 current() const { return m_content.current; }
    qint64 total() const { return m_content.total; }
    QString countText() const { return m_content.countText; }

signals:
    void changed();

private:
    QString m_json;
    std::optional<SyncType> m_syncType;
    SyncStatusLabelContent m_content;
};

} // namespace sorvel::session
