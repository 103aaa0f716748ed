/*
 * Checks a four-character atom type and sorts it into a Kind, keeping the text so that types of
 * Kind Other still compare by their characters.
 */
#include "M4AReader/Atom.h"

namespace sorvel::audio {

std::optional<AtomType> AtomType::fromText(const QByteArray& text)
{
    if (text.size() != 4)
        return std::nullopt;
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass this test without
        // the cast.
        if (static_cast<unsigned char>(c) > 0x7f)
            return std::nullopt;
    }
    if (text == "ftyp")
        return AtomType{Kind::Ftyp, text};
    if (text == "moov")
        return AtomType{Kind::Moov, text};
    if (text == "mdat")
        return AtomType{Kind::Mdat, text};
    if (text == "free")
        return AtomType{Kind::Free, text};
    return AtomType{Kind::Other, text};
}

} // namespace sorvel::audio
