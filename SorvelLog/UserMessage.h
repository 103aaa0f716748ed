#pragma once
// What an error says to the person using the app: a sentence, in place of the detailed form that
// what() gives the log ("serverError(statusCode: 404, payload: \"\")" becomes "The server could not
// find ..."). Error types take UserFacingError as a second base and answer userMessage(); the views and
// the command line show sorvel::userMessage(error), the log keeps what().

#include <QString>

#include <exception>

namespace sorvel {

class UserFacingError {
public:
    virtual ~UserFacingError() = default;
    /// One or two sentences, ending with a full stop; never a debug form, a code alone or a secret.
    virtual QString userMessage() const = 0;
};

/// The sentence for `error`: its own userMessage() when its type has one, a general sentence otherwise.
QString userMessage(const std::exception& error);
/// The same for a caught error; "" for none.
QString userMessage(const std::exception_ptr& error);

/// The sentence for a failed transfer of Qt's network layer, by QNetworkReply::NetworkError code; the
/// client and the stream reader both report them.
QString networkErrorMessage(int qtNetworkErrorCode);

} // namespace sorvel
