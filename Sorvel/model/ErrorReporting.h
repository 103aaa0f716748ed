#pragma once
// Where errors and breadcrumbs go for the crash reporter. The app hands its reporter down as these
// functions, so that the layers below the shell never link it; either may be empty (tests, tools).

#include <QJsonObject>
#include <QString>

#include <exception>
#include <functional>

namespace sorvel::model {

struct ErrorReporting {
    std::function<void(const std::exception&)> captureError;
    /// At info level.
    std::function<void(const QString& category, const QString& message, const QJsonObject& data)> addBreadcrumb;

    void capture(const std::exception& error) const
    {
        if (captureError)
            captureError(error);
    }
    void breadcrumb(const QString& category, const QString& message, const QJsonObject& data) const
    {
        if (addBreadcrumb)
            addBreadcrumb(category, message, data);
    }
};

} // namespace sorvel::model
