#pragma once
// What a person reads when a sign-in request fails: a sentence, where the log keeps the details.

#include <QString>

#include <exception>

namespace sorvel::signin {

/// The sentence for a failure of the server check or of a sign-in request.
QString errorSentence(const std::exception& error);

} // namespace sorvel::signin
