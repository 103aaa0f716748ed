/*
 * Small stateless rules for how a track row looks and how a list is searched by typing. The free
 * functions hold the logic on plain values; the TrackRowRules members adapt some of it to callers
 * that pass a model pointer, a role name or possibly empty strings.
 */
#include "Sorvel/tracks/TrackRowRules.h"

#include "Sorvel/model/TrackTableQueries.h"

#include "BlurhashImage/ArtworkSource.h"
#include "Sorvel/model/Entities.h"

#include <QQuickWindow>

namespace sorvel::tracks {

bool downloadMarkerVisible(int downloadStatus, bool downloadedIndicator)
{
    if (downloadStatus == kNoDownload)
        return false;
    if (downloadedIndicator)
        return true;
    // A stored number that maps to no status differs from Done, so its marker shows.
    return model::TrackDownload::statusFromRaw(downloadStatus) != model::TrackDownload::Status::Done;
}

QString indicatorKind(int downloadStatus)
{
    if (downloadStatus == kNoDownload)
        return {};
    // An unknown stored number is treated as Pending and gives "progress".
    switch (model::TrackDownload::statusFromRaw(downloadStatus).value_or(model::TrackDownload::Status::Pending)) {
    case model::TrackDownload::Status::Done: return QStringLiteral("done");
    case model::TrackDownload::Status::Error: return QStringLiteral("error");
    case model::TrackDownload::Status::Pending: break;
    }
    return QStringLiteral("progress");
}

// With name "Sonata: I. Allegro" and movement "Sonata", removing "Sonata:" leaves " I. Allegro",
// and trimming gives "I. Allegro". Only spaces and tabs are trimmed.
QString stripMovement(const QString& name, const QString& movement)
{
    QString text = name;
    if (!movement.isEmpty())
        text.remove(movement + QLatin1Char(':'));
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// The empty check keeps a row without an id from matching when nothing plays.
bool isCurrent(const QString& trackId, const QString& currentTrackId) { return !trackId.isEmpty() && trackId == currentTrackId; }

QString shortDuration(qint64 seconds)
{
    return model::formatTableDuration(seconds); // one form ("0:20") in every list and table
}

int rowWithPrefix(const QAbstractItemModel& model, int column, int role, const QString& prefix, int from)
{
    const int rows = model.rowCount();
    if (prefix.isEmpty() || rows == 0)
        return -1;
    // Wraps any start into range, negative ones included: with 5 rows, -1 becomes 4 and 7 becomes
    // 2. The search then visits each row once, starting at `from` itself.
    from = ((from % rows) + rows) % rows;
    for (int i = 0; i < rows; ++i) {
        const int row = (from + i) % rows;
        if (model.index(row, column).data(role).toString().startsWith(prefix, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

int TrackRowRules::rowWithPrefix(QAbstractItemModel* model, const QString& roleName, const QString& prefix, int from)
{
    if (!model)
        return -1;
    // The -1 default marks an unknown role name, which ends the search without a match.
    const int role = model->roleNames().key(roleName.toUtf8(), -1);
    return role < 0 ? -1 : tracks::rowWithPrefix(*model, 0, role, prefix, from);
}

// Qt Quick's software renderer does not draw shader effects.
bool TrackRowRules::shaderEffects() { return QQuickWindow::graphicsApi() != QSGRendererInterface::Software; }

QUrl TrackRowRules::artworkSource(const QString& itemId, const QString& tag)
{
    if (itemId.isEmpty())
        return {};
    return blurhashimage::artworkSource(itemId, tag.isEmpty() ? std::nullopt : std::optional<QString>{tag});
}

// 0 to 9 give 11, 10 gives 22 and 120 gives 33.
int numberColumnWidth(qint64 largestIndexNumber)
{
    int digits = 1;
    for (qint64 n = largestIndexNumber; n >= 10; n /= 10)
        ++digits;
    return digits * 11;
}

} // namespace sorvel::tracks
