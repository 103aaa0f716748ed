#pragma once
// The dominant language of a text, by CLD2. Thread-safe; no state.

#include <QString>

#include <optional>
#include <vector>

namespace sorvel::nowplaying {

struct LanguageDetector {
    /// The ISO 639-1 code ("es", "en", …) of the lines joined by newlines; none when the language is
    /// unknown or the detection is not reliable (too little text, a mixture).
    static std::optional<QString> detect(const std::vector<QString>& lines);
};

} // namespace sorvel::nowplaying
