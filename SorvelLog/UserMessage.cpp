/*
 * Chooses the translated sentence shown to the user for an exception or a Qt network error code.
 * Both userMessage() overloads end in the one for std::exception, which prefers the error's own
 * sentence and otherwise gives a general one. Network codes are mapped separately by a switch that
 * groups codes calling for the same advice.
 */
#include "SorvelLog/UserMessage.h"

#include <QCoreApplication>
#include <QNetworkReply>

namespace sorvel {

QString userMessage(const std::exception& error)
{
    // A cast across to an unrelated base: UserFacingError does not derive from std::exception, so
    // this works only for types that inherit publicly from both. The pointer form gives null for
    // other types instead of throwing.
    if (const auto* facing = dynamic_cast<const UserFacingError*>(&error))
        return facing->userMessage();
    return QCoreApplication::translate("Errors", "Something went wrong. The log has the details.");
}

QString userMessage(const std::exception_ptr& error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // Caught by reference, so the error keeps its dynamic type and the cast in the other
        // overload can still find its UserFacingError part.
        return userMessage(e);
    } catch (...) {
        // Something thrown that is no std::exception gets the general sentence, by way of a plain
        // exception made for the purpose.
        return userMessage(std::exception{});
    }
}

QString networkErrorMessage(int qtNetworkErrorCode)
{
    using E = QNetworkReply;
    // The int may hold a value without a case here; it then falls to the default sentence, as does
    // 0, Qt's code for no error.
    switch (E::NetworkError(qtNetworkErrorCode)) {
    case E::ConnectionRefusedError:
        return QCoreApplication::translate("Errors",
                                           "The server refused the connection. Check the address and that the server is running.");
    case E::HostNotFoundError:
        return QCoreApplication::translate("Errors",
                                           "The server's address could not be found. Check the address and your connection.");
    case E::TimeoutError:
    // QNetworkReply::abort() ends with this code too, so a transfer cancelled by the program gets
    // the same sentence.
    case E::OperationCanceledError: // how Qt reports an expired transfer timeout
        return QCoreApplication::translate("Errors", "The server did not answer in time. Check your connection and try again.");
    case E::SslHandshakeFailedError:
        return QCoreApplication::translate(
            "Errors", "No secure connection to the server could be made. Check the address: the server may not use "
                      "https, or its certificate is not trusted.");
    case E::RemoteHostClosedError:
        return QCoreApplication::translate("Errors", "The server closed the connection before its reply was complete. Try again.");
    case E::InsecureRedirectError:
    case E::TooManyRedirectsError:
        return QCoreApplication::translate(
            "Errors", "The server sent Sorvel to another address, which Sorvel does not follow. Check the address.");
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
        return QCoreApplication::translate("Errors", "The network is not available. Check your connection and try again.");
    default: return QCoreApplication::translate("Errors", "The server could not be reached. Check your connection and try again.");
    }
}

} // namespace sorvel
