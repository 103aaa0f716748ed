#pragma once
// Errors shared by every byte source.

#include "SorvelLog/UserMessage.h"

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

namespace sorvel::audio {

/// A blocking read or decode step was interrupted (a seek, cancel() or the source's destruction).
/// Callers that interrupted on purpose treat it as a quiet end of that call, not as a failure.
class CancelledError : public std::exception, public UserFacingError {
public:
    QString userMessage() const override;
    const char* what() const noexcept override { return "cancelled"; }
};

/// A local file could not be opened, read or written (a stream's temporary file included).
/// Carries the operation, the file name and the system's error text.
class IoError : public std::runtime_error, public UserFacingError {
public:
    QString userMessage() const override;
    explicit IoError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

} // namespace sorvel::audio
