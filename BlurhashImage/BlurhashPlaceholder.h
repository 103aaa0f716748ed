#pragma once
// The placeholder choice of the artwork view: the image source of a hash when it decodes, else none, so
// that the view shows its cover placeholder without ever asking the provider for a bad hash. It also names
// the rounded shape (ImageShape) the view wants of both providers.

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
    Q_PROPERTY(int cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY hashChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY hashChanged)
public:
    using QObject::QObject;

    QString hash() const { return m_hash; }
    void setHash(const QString& hash);
    /// Corners of the placeholder, in pixels of the size it is shown at; 0: square.
    int cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(int pixels);
    bool valid() const { return !m_source.isEmpty(); }
    /// image://blurhash/<percent-encoded hash>[?corner=…], or empty when the hash does not decode.
    QUrl source() const { return m_source; }

    /// The source for `hash` (empty when it does not decode). Any thread.
    static QUrl sourceFor(const QString& hash, int cornerRadius = 0);
    /// `artwork` with `cornerRadius` pixels of rounded corners, when it is an image://artwork/ source (the
    /// only provider that shapes); any other address unchanged.
    Q_INVOKABLE static QUrl shapedArtwork(const QUrl& artwork, int cornerRadius, bool fit);

signals:
    void hashChanged();

private:
    void update();

    QString m_hash;
    int m_cornerRadius = 0;
    QUrl m_source;
};

} // namespace blurhashimage
