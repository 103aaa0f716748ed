#include "BlurhashImage/ProviderResponse.h"

#include "SorvelLog/Handoff.h"

#include <QMetaObject>
#include <QMutexLocker>

namespace blurhashimage {

void ResponseHandle::finish(QImage image, QString error)
{
    QMutexLocker lock(&m_mutex);
    if (m_done || !m_response)
        return;
    m_done = true;
    if (image.isNull() && error.isEmpty()) {
        // No artwork to be had (none on the server, or it could not be fetched; the loader logged why) is
        // an ordinary outcome: a transparent pixel keeps the placeholder without an error in the view.
        image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    m_image = std::move(image);
    m_error = std::move(error);
    // Emitted on the response's own thread, after the engine has connected to it; a queued call to a
    // response deleted in the meantime is dropped.
    ProviderResponse* response = m_response;
    sorvel::postTo(
        response, [response] { emit response->finished(); }, Qt::QueuedConnection);
}

void ResponseHandle::setOnCancel(std::function<void()> onCancel)
{
    QMutexLocker lock(&m_mutex);
    m_onCancel = std::move(onCancel);
}

bool ResponseHandle::done() const
{
    QMutexLocker lock(&m_mutex);
    return m_done;
}

ProviderResponse::ProviderResponse() : m_handle(std::make_shared<ResponseHandle>()) { m_handle->m_response = this; }

ProviderResponse::~ProviderResponse()
{
    QMutexLocker lock(&m_handle->m_mutex);
    m_handle->m_response = nullptr;
    m_handle->m_done = true;
}

QQuickTextureFactory* ProviderResponse::textureFactory() const
{
    QMutexLocker lock(&m_handle->m_mutex);
    return m_handle->m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_handle->m_image);
}

QString ProviderResponse::errorString() const
{
    QMutexLocker lock(&m_handle->m_mutex);
    return m_handle->m_error;
}

void ProviderResponse::cancel()
{
    std::function<void()> onCancel;
    bool finishing = false;
    {
        QMutexLocker lock(&m_handle->m_mutex);
        finishing = m_handle->m_done;
        m_handle->m_done = true;
        onCancel = std::move(m_handle->m_onCancel);
    }
    if (onCancel)
        onCancel();
    // The engine deletes a response, cancelled or not, only once it has finished; the work no longer
    // reaches this one (its handle is done), so it finishes now unless a result already does.
    if (!finishing)
        sorvel::postTo(
            this, [this] { emit finished(); }, Qt::QueuedConnection);
}

} // namespace blurhashimage
