#pragma once
// What an artwork image source names: an item, an image type and the image's tag. Views get the source
// as image://artwork/<item>/<type>[/<tag>] (each part percent-encoded) from their view models; the
// provider turns it into the server's address through an ArtworkAddressSource, so no view ever holds a
// server address or a token.

#include "BlurhashImage/ImageShape.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace sorvel::client {
class Client;
}

namespace blurhashimage {

struct ArtworkSource {
    QString itemId;
    QString imageType;          // "Primary" or "Backdrop"
    std::optional<QString> tag; // none: whatever the server has now
    ImageShape shape;           // how the view shows it; the server's image is the same for every shape

    /// image://artwork/…[?corner=…]; an empty URL without an item.
    QUrl toUrl() const;
    /// The provider's id (the URL after "image://artwork/"); none when it names no item or no known type.
    static std::optional<ArtworkSource> fromId(const QString& id);
    bool operator==(const ArtworkSource&) const = default;
};

/// image://artwork/… for an item's primary image; empty without an item. Views' models use this.
QUrl artworkSource(const std::optional<QString>& itemId, const std::optional<QString>& tag,
                   const QString& imageType = QStringLiteral("Primary"));

/// Where the artwork provider gets addresses: the signed-in session's client. Main thread.
class ArtworkAddressSource {
public:
    virtual ~ArtworkAddressSource() = default;
    /// The server address of the image; none while signed out or for an item the client cannot name.
    virtual std::optional<QUrl> imageUrl(const ArtworkSource& source) const = 0;
};

/// Addresses from whichever client `currentClient` returns (none while signed out).
class ClientArtworkAddresses : public ArtworkAddressSource {
public:
    explicit ClientArtworkAddresses(std::function<std::shared_ptr<sorvel::client::Client>()> currentClient);
    std::optional<QUrl> imageUrl(const ArtworkSource& source) const override;

private:
    std::function<std::shared_ptr<sorvel::client::Client>()> m_currentClient;
};

} // namespace blurhashimage
