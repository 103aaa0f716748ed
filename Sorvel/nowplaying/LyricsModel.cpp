/*
 * Turns one lyrics item into list rows whose text stays fixed while the current line and the
 * translations change. Position reads go through tick() to LyricsTimeline, and setCurrent()
 * announces the rows affected. Translation runs apart from that: the constructor settles whether
 * it is offered, toggleTranslations() starts translate() on the first click, and the answers are
 * kept by row index. data() works out each value from this state when asked, so a change of state
 * has to be followed by dataChanged.
 */
#include "Sorvel/nowplaying/LyricsModel.h"

#include "Sorvel/nowplaying/LanguageDetector.h"
#include "SorvelLog/Log.h"

#include <QPointer>

namespace sorvel::nowplaying {
namespace {

const auto& listLog()
{
    static const auto log = log::logger("LyricsList");
    return log;
}

} // namespace

LyricsModel::LyricsModel(client::TrackLyricsItem item, TranslationSetup translation, QObject* parent)
    : QAbstractListModel(parent)
    , m_item(std::move(item))
    , m_translation(std::move(translation))
    , m_timed(LyricsTimeline::isTimed(m_item.lyrics))
{
    // Needs m_item and m_translation to be set, and must stay in the constructor:
    // translationOffered is a CONSTANT property, so QML would miss a later answer.
    identifyLanguage();
}

void LyricsModel::identifyLanguage()
{
    listLog()->debug("identifyLanguage()");
    if (!m_translation.translator || m_translation.targetLanguage.isEmpty())
        return;
    std::vector<QString> texts;
    texts.reserve(m_item.lyrics.size());
    for (const auto& line : m_item.lyrics)
        texts.push_back(line.text);
    const auto language = LanguageDetector::detect(texts);
    // Lyrics already in the user's language need no button.
    if (!language || language->compare(m_translation.targetLanguage, Qt::CaseInsensitive) == 0)
        return;
    // m_sourceLanguage is the sole record of the offer; the early returns above leave it empty and
    // the button hidden.
    if (m_translation.translator->status(*language, m_translation.targetLanguage) == Translator::Status::Supported)
        m_sourceLanguage = language;
}

QString LyricsModel::shownText(const QString& text)
{
    // A pause in the singing shows as a note rather than a hole.
    return text.trimmed().isEmpty() ? QStringLiteral("♪") : text;
}

int LyricsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_item.lyrics.size()); }

QString LyricsModel::translationShown(int row) const
{
    // The row is checked against both sizes because a translator may answer with fewer lines. With
    // 10 lines and 8 answers, rows 8 and 9 show no translation.
    if (!m_showTranslations || !m_translations || row < 0 || std::size_t(row) >= m_translations->size()
        || std::size_t(row) >= m_item.lyrics.size())
        return {};
    if (m_item.lyrics[std::size_t(row)].text.trimmed().isEmpty())
        return {};
    return (*m_translations)[std::size_t(row)];
}

QVariant LyricsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case TextRole: return shownText(m_item.lyrics[std::size_t(row)].text);
    case TranslationRole: return translationShown(row);
    case OpacityRole: return LyricsTimeline::opacity(m_timed, m_current, row);
    case CurrentRole: return m_current == row;
    default: return {};
    }
}

QHash<int, QByteArray> LyricsModel::roleNames() const
{
    // A delegate item already has an opacity property of its own, so this role goes by
    // lineOpacity.
    return {{TextRole, "text"}, {TranslationRole, "translation"}, {OpacityRole, "lineOpacity"}, {CurrentRole, "current"}};
}

void LyricsModel::tick(double positionSeconds, bool fromStart)
{
    if (!m_timed)
        return;
    // With lines at 10, 20 and 30 s and row 2 current, a jump back to 12 s gives row 1 on a steady
    // read and row 0 on the next; with fromStart it gives row 0 at once.
    setCurrent(LyricsTimeline::update(m_item.lyrics, LyricsTimeline::ticksOf(positionSeconds), fromStart ? std::nullopt : m_current));
}

void LyricsModel::setCurrent(std::optional<int> current)
{
    if (current == m_current)
        return;
    const auto previous = m_current;
    m_current = current;
    // Between two lines only the rows between them change; from or to none, every row does.
    int first = 0, last = rowCount() - 1;
    // From row 3 to row 5, row 3 dims from 1.0 to 0.75, row 4 rises from 0.65 to 0.75 and row 5 to
    // 1.0; rows outside that range keep their value.
    if (previous && current) {
        first = std::min(*previous, *current);
        last = std::max(*previous, *current);
    }
    if (last >= first)
        emit dataChanged(index(first), index(last), {OpacityRole, CurrentRole});
    emit currentIndexChanged();
}

void LyricsModel::tap(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // Whole seconds come from integer division: a start of 127,000,000 ticks gives 12.
    const auto seconds = LyricsTimeline::seekSeconds(m_item.lyrics[std::size_t(row)]);
    if (!seconds)
        return;
    SLOG(listLog(), debug, "seek to " + std::to_string(*seconds), {{"source", "Sorvel/LyricsList"}, {"function", "body"}});
    emit seekRequested(double(*seconds));
}

void LyricsModel::toggleTranslations()
{
    if (!translationOffered())
        return;
    m_showTranslations = !m_showTranslations;
    // Taken before m_requested is set, so hiding and showing again while the run is under way does
    // not start a second one.
    const bool first = !m_requested;
    m_requested = true;
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {TranslationRole});
    emit translationChanged();
    if (first)
        translate();
}

QCoro::Task<> LyricsModel::translate()
{
    SLOG(listLog(), debug, "translate()", {{"source", "Sorvel/LyricsList"}, {"function", "translate(using:)"}});
    QPointer<LyricsModel> self(this);
    // Held here, so the translator outlives the run even when the model goes first.
    const std::shared_ptr<Translator> translator = m_translation.translator;
    std::vector<QString> lines;
    lines.reserve(m_item.lyrics.size());
    for (const auto& line : m_item.lyrics)
        lines.push_back(line.text);
    try {
        auto running = translator->translate(*m_sourceLanguage, m_translation.targetLanguage, std::move(lines));
        auto answers = co_await std::move(running);
        if (!self)
            co_return;
        SLOG(listLog(), debug, "got translations", {{"source", "Sorvel/LyricsList"}, {"function", "translate(using:)"}});
        // Kept even if the user has hidden the translations meanwhile; the next click shows them
        // without a new run.
        m_translations = std::move(answers);
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1), {TranslationRole});
        emit translationChanged();
    } catch (const std::exception& e) {
        // The error's description only: no line of the lyrics goes to the log.
        SLOG(listLog(), error, std::string("Failed to translate: ") + e.what(),
             {{"source", "Sorvel/LyricsList"}, {"function", "translate(using:)"}});
        // The button goes off rather than staying on over lines without translations; a click asks again.
        if (self) {
            self->m_showTranslations = false;
            self->m_requested = false;
            if (self->rowCount() > 0)
                emit self->dataChanged(self->index(0), self->index(self->rowCount() - 1), {TranslationRole});
            emit self->translationChanged();
        }
    }
    if (self)
        emit self->translationFinished();
}

} // namespace sorvel::nowplaying
