#pragma once
// One section's search field: its text, and whether the suggestions show (from two characters as the
// user sees them: grapheme clusters, spaces included, nothing trimmed).

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sorvel::shell {

class SearchState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool showsSuggestions READ showsSuggestions NOTIFY textChanged)
public:
    using QObject::QObject;

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool showsSuggestions() const { return m_graphemes >= 2; }

    static int graphemeCount(const QString& text);

signals:
    void textChanged();

private:
    QString m_text;
    int m_graphemes = 0;
};

} // namespace sorvel::shell
