#pragma once
// The placeholder choice of the artwork view: the image source of a hash when it decodes, else none, so
// that the view shows its cover placeholder without ever asking the provider for a bad hash.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace blurhashimage {

class BlurhashPlaceholder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString hash READ hash WRITE setHash NOTIFY hashChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY hashChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY hashChanged)
public:
    using QObject::QObject;

    QString hash() const { return m_hash; }
    void setHash(const QString& hash);
    bool valid() const { return !m_source.isEmpty(); }
    /// image://blurhash/<percent-encoded hash>, or empty when the hash does not decode.
    QUrl source() const { return m_source; }

    /// The source for `hash` (empty when it does not decode). Any thread.
    static QUrl sourceFor(const QString& hash);

signals:
    void hashChanged();

private:
    QString m_hash;
    QUrl m_source;
};

} // namespace blurhashimage
