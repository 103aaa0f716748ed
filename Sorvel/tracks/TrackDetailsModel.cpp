/*
 * Builds the sheet's rows with direct store reads whenever the track id or the app state changes,
 * and serves them to the view by role. Both setters end in reload(), which swaps the rows, title
 * and artist line within one model reset and then announces them through rowsRead. A failed read
 * is logged and does not escape, so the sheet keeps its fixed rows even then.
 */
#include "Sorvel/tracks/TrackDetailsModel.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/session/AppState.h"
#include "SorvelLog/Log.h"

namespace sorvel::tracks {

namespace {
const auto& log()
{
    static const auto logger = sorvel::log::logger("TrackDetailSheet");
    return logger;
}
} // namespace

TrackDetailsModel::TrackDetailsModel(QObject* parent) : QAbstractListModel(parent) {}

std::vector<TrackDetailsModel::Row> TrackDetailsModel::rowsFor(model::Store& store, const QString& trackId,
                                                               const TrackDetailsFormatter& format)
{
    std::optional<model::Track> track;
    std::optional<model::TrackDownload> download;
    if (!trackId.isEmpty()) {
        try {
            // The track is assigned before the download is read, so if the second read throws, the
            // track's values still show and just the download rows are absent.
            track = store.reads().track(trackId);
            if (track)
                download = store.downloadRecords().download(trackId);
        } catch (const std::exception& e) {
            log()->error("Failed to load data, error={}", e.what());
        }
    }
    // An empty id, an unknown track or a failed read falls back to a default track, so the fixed
    // rows are built in every case.
    const model::Track t = track.value_or(model::Track{});
    std::vector<Row> rows{
        {0, QString{}, tr("ID"), TrackDetailsFormatter::text(t.id), true},
        {0, QString{}, tr("Date added"), format.date(t.dateAdded)},
        {0, QString{}, tr("Codec"), TrackDetailsFormatter::format(t.codec)},
        {0, QString{}, tr("Container"), TrackDetailsFormatter::format(t.container)},
        {0, QString{}, tr("Bitrate"), format.bitrate(t.bitrate)},
        {1, QString{}, tr("Normalization gain"), TrackDetailsFormatter::gain(t.isStored() ? t.normalizationGain() : std::nullopt)},
    };
    if (download) {
        const QString section = tr("Download info");
        // The explicit false keeps this row enabled even when the format is absent and reads "-".
        rows.push_back({2, section, tr("Format"), {TrackDetailsFormatter::format(download->format).text, false}});
        rows.push_back({2, section, tr("File size"), {format.megabytes(download->bytesWritten), false}});
    }
    // The group number moves up behind the download rows, so groups run without a gap: 0, 1, 2, 3
    // with a download and 0, 1, 2 without.
    rows.push_back({download ? 3 : 2, QString{}, tr("Last synced"), format.date(t.lastSynced)});
    return rows;
}

void TrackDetailsModel::setAppState(session::AppState* state)
{
    if (state == m_appState)
        return;
    m_appState = state;
    emit appStateChanged();
    reload();
}

void TrackDetailsModel::setTrackId(const QString& trackId)
{
    if (trackId == m_trackId)
        return;
    m_trackId = trackId;
    emit trackIdChanged();
    reload();
}

void TrackDetailsModel::reload()
{
    beginResetModel();
    // Cleared before reading, so a missing track or a failed read cannot leave the previous
    // track's heading over the new rows.
    m_title.clear();
    m_artists.clear();
    if (m_appState) {
        model::Store& store = m_appState->persistence().store();
        m_rows = rowsFor(store, m_trackId, TrackDetailsFormatter{});
        try {
            if (const auto track = m_trackId.isEmpty() ? std::optional<model::Track>{} : store.reads().track(m_trackId)) {
                m_title = track->displayName();
                m_artists = track->artistsText();
            }
        } catch (const std::exception& e) {
            log()->error("Failed to load data, error={}", e.what());
        }
    } else {
        m_rows.clear();
    }
    endResetModel();
    emit rowsRead();
}

int TrackDetailsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(m_rows.size()); }

QVariant TrackDetailsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case SectionRole: return row.section;
    case Qt::DisplayRole:
    case LabelRole: return row.label;
    case ValueRole: return row.value.text;
    case DisabledRole: return row.value.disabled;
    // Number and header together form the key, such as "2|Download info" or "0|", so groups that
    // share the empty header stay apart.
    case GroupRole: return QString::number(row.group) + u'|' + row.section;
    case IdentifierRole: return row.identifier;
    // With a download, row 6 (Format) answers "Download info" and row 7 (File size) an empty
    // string.
    case HeadingRole: {
        // The section's header stands over its first row.
        const bool first = index.row() == 0 || m_rows[static_cast<std::size_t>(index.row() - 1)].section != row.section;
        return first ? row.section : QString{};
    }
    default: return {};
    }
}

QHash<int, QByteArray> TrackDetailsModel::roleNames() const
{
    return {{SectionRole, "section"}, {LabelRole, "label"},           {ValueRole, "value"},    {DisabledRole, "disabled"},
            {GroupRole, "group"},     {IdentifierRole, "identifier"}, {HeadingRole, "heading"}};
}

} // namespace sorvel::tracks
