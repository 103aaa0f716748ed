/*
 * Turns a sync step into the text, ring fraction and count that the label shows, and keeps the
 * latest step for the view model. A step arrives as JSON text, is decoded, and its content is
 * worked out once, so the getters only read stored values. The typed setter encodes its step and
 * takes the same path, so both setters share the check that ignores a repeated value. Text, step
 * and content are all replaced before changed() is emitted, so a binding that reads several
 * properties sees values of one step.
 */
#include "Sorvel/session/SyncStatusLabel.h"

#include "Sorvel/model/StoreError.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorvel::session {
namespace {

// Gives the untranslated source text; the macro only marks it for the translation tools, and the
// lookup happens in syncStatusLabelContent(). The context string must match the one used there or
// no translation is found.
const char* textKey(SyncType::Kind step)
{
    switch (step) {
    case SyncType::Kind::ServerInfo: return QT_TRANSLATE_NOOP("SyncStatusLabel", "Syncing server info");
    case SyncType::Kind::Profile: return QT_TRANSLATE_NOOP("SyncStatusLabel", "Syncing profile");
    case SyncType::Kind::Libraries: return QT_TRANSLATE_NOOP("SyncStatusLabel", "Syncing libraries");
    case SyncType::Kind::RemoteEvents: return QT_TRANSLATE_NOOP("SyncStatusLabel", "Syncing events");
    case SyncType::Kind::Artists: return QT_TRANSLATE_NOOP("SyncStatusLabel", "Syncing artists");
    case SyncType::Kind::Albums: return QT_TRANSLATE_NOOP("SyncStatusLabel", "Syncing albums");
    case SyncType::Kind::Tracks: return QT_TRANSLATE_NOOP("SyncStatusLabel", "Syncing tracks");
    case SyncType::Kind::Playlists: return QT_TRANSLATE_NOOP("SyncStatusLabel", "Syncing playlists");
    case SyncType::Kind::Collections: return QT_TRANSLATE_NOOP("SyncStatusLabel", "Syncing collections");
    }
    return "";
}

// "1,240 of 5,600 tracks": the total names the things counted, in the plural its number asks for.
QString countText(SyncType::Kind step, qint64 current, qint64 total)
{
    // translate() takes its count as an int, so a larger total is capped: 3,000,000,000 becomes
    // 2,147,483,647 instead of wrapping to a negative number.
    const int n = int(std::min<qint64>(total, std::numeric_limits<int>::max()));
    QString text;
    switch (step) {
    case SyncType::Kind::Artists: text = QCoreApplication::translate("SyncStatusLabel", "%1 of %Ln artist(s)", nullptr, n); break;
    case SyncType::Kind::Albums: text = QCoreApplication::translate("SyncStatusLabel", "%1 of %Ln album(s)", nullptr, n); break;
    case SyncType::Kind::Tracks: text = QCoreApplication::translate("SyncStatusLabel", "%1 of %Ln track(s)", nullptr, n); break;
    case SyncType::Kind::Playlists: text = QCoreApplication::translate("SyncStatusLabel", "%1 of %Ln playlist(s)", nullptr, n); break;
    case SyncType::Kind::Collections:
        text = QCoreApplication::translate("SyncStatusLabel", "%1 of %Ln collection(s)", nullptr, n);
        break;
    default: return {};
    }
    // translate() has already put the total in place of %Ln; only %1 is left for the current
    // count, formatted with the default locale's separators.
    return text.arg(QLocale{}.toString(current));
}

} // namespace

SyncStatusLabelContent syncStatusLabelContent(const SyncType& syncType)
{
    SyncStatusLabelContent content;
    content.text = QCoreApplication::translate("SyncStatusLabel", textKey(syncType.kind));
    if (SyncType::hasProgress(syncType.kind) && syncType.progress.determinate) {
        content.determinate = true;
        // A counted step over empty libraries publishes a zero total; the ring is then drawn empty
        // rather than handed a fraction that is not a number.
        const double fraction = double(syncType.progress.current) / double(syncType.progress.total);
        // 0 / 0 gives NaN and 5 / 0 infinity, and both become 0. 12 / 10 stays 1.2, as only the
        // count below is capped.
        content.progress = std::isfinite(fraction) ? fraction : 0.0;
        // The count says no more than the total: the published count may run past it.
        if (syncType.progress.total > 0) {
            content.total = syncType.progress.total;
            // With a total of 10, a count of 12 shows as 10 and -1 as 0. The check above keeps the
            // bounds in order, which std::clamp requires.
            content.current = std::clamp<qint64>(syncType.progress.current, 0, content.total);
            content.countText = countText(syncType.kind, content.current, content.total);
        }
    }
    return content;
}

SyncStatusLabelModel::SyncStatusLabelModel(QObject* parent) : QObject{parent} {}

void SyncStatusLabelModel::setSyncTypeJson(const QString& json)
{
    // Unchanged text ends here without decoding or a signal. A new model holds the empty text, so
    // handing it "no step" first announces nothing.
    if (json == m_json)
        return;
    std::optional<SyncType> decoded;
    // Empty or malformed text gives a null document, which is no object, so the step stays unset
    // just as it does after a DecodingError.
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (document.isObject()) {
        try {
            decoded = SyncType::fromJson(document.object());
        } catch (const model::DecodingError&) {
            decoded.reset();
        }
    }
    // The text is kept even when it did not decode, so the property reads back what was written
    // and the same text is not decoded again.
    m_json = json;
    m_syncType = decoded;
    m_content = decoded ? syncStatusLabelContent(*decoded) : SyncStatusLabelContent{};
    emit changed();
}

void SyncStatusLabelModel::setSyncType(const std::optional<SyncType>& syncType)
{
    setSyncTypeJson(syncType ? QString::fromUtf8(QJsonDocument{syncType->toJson()}.toJson(QJsonDocument::Compact)) : QString{});
}

} // namespace sorvel::session
