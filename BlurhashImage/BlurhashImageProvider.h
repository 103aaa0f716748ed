#pragma once
// The "blurhash" image provider: image://blurhash/<percent-encoded hash> gives the hash decoded at 8 x 8
// with punch 1, for the view to scale up smoothly; with a rounded shape (see ImageShape), scaled up here to
// the requested size and rounded. Decodes run on the global thread pool; each hash is
// decoded once and kept in a small cache shared by every request.

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QQuickAsyncImageProvider>
#include <QString>

#include <memory>
#include <optional>

namespace blurhashimage {

/// The decoded placeholders, by hash. Thread-safe.
class BlurhashCache {
public:
    static constexpr int kMaxEntries = 2000; // 8 x 8 images: about 0.5 MB in all

    /// The placeholder of `hash`, decoded on first use; none when the text is no BlurHash.
    std::optional<QImage> placeholder(const QString& hash);
    int size() const;

private:
    mutable QMutex m_mutex;
    QCache<QString, QImage> m_images{kMaxEntries};
};

class BlurhashImageProvider : public QQuickAsyncImageProvider {
public:
    BlurhashImageProvider();
    /// Called by the engine's image reader thread.
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    BlurhashCache& cache() { return *m_cache; }

private:
    std::shared_ptr<BlurhashCache> m_cache; // shared with running decodes, which may outlive the provider
};

} // namespace blurhashimage
