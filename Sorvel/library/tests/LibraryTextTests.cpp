/*
 * Checks `capitalizeWords` against a table of inputs and expected outputs, which also shows that
 * the rest of a word is lowered: "EDM" becomes "Edm".
 */
#include "Sorvel/library/LibraryText.h"

#include <gtest/gtest.h>

using sorvel::library::capitalizeWords;

TEST(LibraryText, CapitalizeWordsStartsAWordAfterAnythingButLettersDigitsAndApostrophes)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"hip hop", "Hip Hop"},
        {"EDM", "Edm"},
        {"hip-hop", "Hip-Hop"},
        {"r&b", "R&B"},
        {"rock'n'roll", "Rock'n'roll"},
        {"", ""},
        {"  two  spaces ", "  Two  Spaces "},
        {"80s pop", "80s Pop"},
        {"électro/ÉCOLE", "Électro/École"},
        {"musique concrète", "Musique Concrète"},
    };
    // Both sides are read as UTF-8, so É counts as one letter.
    for (const auto& c : cases)
        EXPECT_EQ(capitalizeWords(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}
