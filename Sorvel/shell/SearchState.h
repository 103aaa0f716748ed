#pragma once
// A section's search field: its text, and whether the suggestions show (from two characters as the
// user sees them: grapheme clusters, spaces included, nothing trimmed). Sections that share one
// container (the collections, the playlists) each keep their own text: the container names the
// section on screen as the scope.

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sorvel::shell {

class SearchState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool showsSuggestions READ showsSuggestions NOTIFY textChanged)
    Q_PROPERTY(QString scope READ scope WRITE setScope NOTIFY scopeChanged)
public:
    using QObject::QObject;

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool showsSuggestions() const { return m_graphemes >= 2; }
    QString scope() const { return m_scope; }
    /// Keeps the text under the old scope and brings back the new scope's text (empty at first).
    void setScope(const QString& scope);

    static int graphemeCount(const QString& text);

signals:
    void textChanged();
    void scopeChanged();

private:
    QString m_text;
    int m_graphemes = 0;
    QString m_scope;
    QHash<QString, QString> m_texts;
};

} // namespace sorvel::shell
