#pragma once
// The response both image providers hand to the engine. The engine creates it on its image reader
// thread, may cancel it and deletes it when it pleases; the work that fills it runs elsewhere (the thread
// pool, the main thread) and reaches it only through a ResponseHandle, which stays safe to use after the
// response is gone.

#include <QImage>
#include <QMutex>
#include <QQuickImageResponse>
#include <QString>

#include <functional>
#include <memory>

namespace blurhashimage {

class ProviderResponse;

class ResponseHandle {
public:
    /// Delivers the result: an image, or an error text for a null image. Any thread; the first call counts,
    /// later ones and calls after the response went do nothing.
    void finish(QImage image, QString error = {});
    /// What the engine's cancel runs (on the reader thread); set it before the work can be cancelled.
    void setOnCancel(std::function<void()> onCancel);
    /// True once finish() ran or the response was cancelled or deleted.
    bool done() const;

private:
    friend class ProviderResponse;
    mutable QMutex m_mutex;
    ProviderResponse* m_response = nullptr;
    std::function<void()> m_onCancel;
    QImage m_image;
    QString m_error;
    bool m_done = false;
};

class ProviderResponse : public QQuickImageResponse {
    Q_OBJECT
public:
    ProviderResponse();
    ~ProviderResponse() override;

    std::shared_ptr<ResponseHandle> handle() const { return m_handle; }

    QQuickTextureFactory* textureFactory() const override;
    QString errorString() const override;
    void cancel() override;

private:
    friend class ResponseHandle;
    const std::shared_ptr<ResponseHandle> m_handle;
};

} // namespace blurhashimage
