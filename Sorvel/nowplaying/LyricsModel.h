#pragma once
// The rows of one track's lyrics as the lyrics list shows them: the current line by the player's
// position, each row's opacity, a tap's seek, and the translation of all lines into the user's
// language. A model is made anew for each lyrics item, so the current line, the detected language and
// the translations start over with it. Main thread.

#include "Sorvel/nowplaying/LyricsTimeline.h"
#include "Sorvel/nowplaying/Translator.h"
#include "server-client/ServerRecords.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace sorvel::nowplaying {

/// What a list translates with, and into which language (ISO 639-1). No translator: never offered.
struct TranslationSetup {
    std::shared_ptr<Translator> translator;
    QString targetLanguage;
};

class LyricsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the lyrics controller")
    /// Whether the lines carry start times (only then does the list follow playback).
    Q_PROPERTY(bool timed READ timed CONSTANT)
    /// The line being sung; -1 for none.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    /// The translation button shows.
    Q_PROPERTY(bool translationOffered READ translationOffered CONSTANT)
    Q_PROPERTY(bool showTranslations READ showTranslations NOTIFY translationChanged)
    /// Translations are asked for but not here (running, or failed): the button shows a spinner.
    Q_PROPERTY(bool translating READ translating NOTIFY translationChanged)
public:
    enum Role { TextRole = Qt::UserRole + 1, TranslationRole, OpacityRole, CurrentRole };

    LyricsModel(client::TrackLyricsItem item, TranslationSetup translation, QObject* parent = nullptr);

    const client::TrackLyricsItem& item() const { return m_item; }
    bool timed() const { return m_timed; }
    int currentIndex() const { return m_current.value_or(-1); }
    /// The detected language of the lines when a translation into the target is offered.
    std::optional<QString> sourceLanguage() const { return m_sourceLanguage; }
    bool translationOffered() const { return m_sourceLanguage.has_value(); }
    bool showTranslations() const { return m_showTranslations; }
    bool translating() const { return m_showTranslations && !m_translations; }
    /// What a line shows: its text, or "♪" for an empty or blank line (an instrumental passage).
    static QString shownText(const QString& text);
    /// The translated line shown under row `row`; empty when none shows.
    QString translationShown(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// One read of the player's position, in seconds. A read of the steady polling resumes at the line
    /// current before; one caused by a seek, a status or a track change (`fromStart`) finds the line
    /// from the first, so a backward seek while paused lands on its line at once.
    Q_INVOKABLE void tick(double positionSeconds, bool fromStart = false);
    /// A click on row `row`: seeks to the whole second at or before its start; nothing for an untimed line.
    Q_INVOKABLE void tap(int row);
    /// The translation button: the first click asks for the translations (once for the model's life)
    /// and shows them; later clicks hide and show them again.
    Q_INVOKABLE void toggleTranslations();

signals:
    void currentIndexChanged();
    void translationChanged();
    void seekRequested(double seconds);
    /// The translation ended, with answers or with an error (tests).
    void translationFinished();

private:
    void identifyLanguage();
    QCoro::Task<> translate();
    void setCurrent(std::optional<int> current);

    client::TrackLyricsItem m_item;
    TranslationSetup m_translation;
    bool m_timed = false;
    std::optional<int> m_current;
    std::optional<QString> m_sourceLanguage;
    bool m_requested = false;
    bool m_showTranslations = false;
    std::optional<std::vector<QString>> m_translations;
};

} // namespace sorvel::nowplaying
