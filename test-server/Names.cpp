/*
 * Turns a hash and an index into names for artists, albums, tracks and other items, without random
 * state: the same arguments give the same name. Most functions choose a pattern from some bits of
 * the hash and words from other bits, through pick() and the tables. In demo mode, artists,
 * albums, playlists and collections come from fixed lists by index instead. sortName() is
 * separate: it turns a finished name into the text that items are ordered by.
 */
#include "test-server/Names.h"

#include <QString>

#include <array>
#include <string_view>

namespace sorvel::testserver::names {

namespace {

// The remainder keeps any hash within the table. Callers shift the hash by different amounts so
// that two words of one name don't move in step. The view points at a string literal and so stays
// valid.
template <size_t N>
std::string_view pick(const std::array<std::string_view, N>& list, uint64_t hash)
{
    return list[hash % N];
}

// The size and order of these tables are part of the result: adding or moving a word changes names
// already given for the same hashes.
constexpr std::array<std::string_view, 24> kAdjectives{
    "Velvet",   "Silver", "Quiet",  "Electric", "Golden", "Hollow", "Crimson", "Distant",  "Paper",  "Wild", "Northern", "Glass",
    "Midnight", "Lunar",  "Copper", "Broken",   "Gentle", "Neon",   "Amber",   "Restless", "Frozen", "Blue", "Secret",   "Early"};
constexpr std::array<std::string_view, 24> kNouns{"Harbour", "Lanterns",   "Rivers",  "Machines", "Orchard",  "Mirrors",
                                                  "Tides",   "Satellites", "Meadow",  "Echoes",   "Cities",   "Sparrows",
                                                  "Engines", "Gardens",    "Horizon", "Wolves",   "Signals",  "Islands",
                                                  "Forest",  "Comets",     "Bridges", "Letters",  "Stations", "Winter"};
constexpr std::array<std::string_view, 16> kVerbs{"Running", "Falling", "Waiting",  "Dreaming",  "Dancing", "Drifting",
                                                  "Burning", "Leaving", "Chasing",  "Breathing", "Calling", "Turning",
                                                  "Walking", "Shining", "Sleeping", "Singing"};
// Accents, quotes, a slash, an apostrophe, non-Latin letters and leading articles. artist() gives
// these to about one hash in 29.
constexpr std::array<std::string_view, 12> kSpecialArtists{
    "Björk Ensemble",  "Sigur Rós Tribute", "Zoë & The \"Quotes\"", "Mötley Crew",      "東京 Strings",     "The The",
    "A Perfect Cycle", "An Orchestra",      "Ólafur's Trio",        "Café Tacvba Club", "AC/DC Cover Band", "Beyoncé Choir"};
constexpr std::array<std::string_view, 10> kDemoArtists{"Aurora Fields", "Paper Harbour",     "Marlow & Finch",      "Nightjar",
                                                        "Solène",        "Copper Coast",      "The Lantern Society", "Kaito Mori",
                                                        "Wren & Willow", "Blue Heron Quartet"};
constexpr std::array<std::string_view, 30> kDemoAlbums{
    "First Light",  "Harbour Songs",  "Slow Mornings",    "Northern Lines",  "Paper Boats",       "The Long Summer",
    "Glasshouse",   "Night Ferry",    "Small Hours",      "Orchard Road",    "Copper Sky",        "Tidal",
    "Lantern Walk", "After the Rain", "Quiet Machines",   "Driftwood",       "A Year of Sundays", "Low Tide",
    "Wildflower",   "City of Echoes", "Sparrow Hill",     "Midnight Garden", "Salt & Stone",      "Winter Letters",
    "Golden Hour",  "The Meadow",     "Satellite Hearts", "Open Water",      "Evening Trains",    "Homeward"};
constexpr std::array<std::string_view, 20> kGenres{"Rock",    "Jazz",       "Electronic", "Folk",  "Classical", "Pop",    "Ambient",
                                                   "Hip-Hop", "Blues",      "Soul",       "Indie", "Metal",     "Reggae", "Country",
                                                   "Funk",    "Soundtrack", "World",      "Punk",  "Chamber",   "Disco"};
constexpr std::array<std::string_view, 8> kTags{"live",         "remastered", "acoustic", "demo",
                                                "instrumental", "explicit",   "bonus",    "single"};
constexpr std::array<std::string_view, 16> kLyricStarts{"I walked along the",
                                                        "We left the lights on in the",
                                                        "Somewhere past the",
                                                        "You said the",
                                                        "All night we followed the",
                                                        "Take me back to the",
                                                        "Under a sky of",
                                                        "Hold on to the",
                                                        "Down by the",
                                                        "There's a song in the",
                                                        "Carry me over the",
                                                        "We were young in the",
                                                        "Whisper to the",
                                                        "Follow the",
                                                        "Dancing under the",
                                                        "Nothing but the"};

std::string join(std::string_view a, std::string_view sep, std::string_view b)
{
    std::string out{a};
    out += sep;
    out += b;
    return out;
}

} // namespace

// Demo names follow the index and repeat after ten. Otherwise the hash decides, and the index
// shows up in one pattern alone. Names are not unique, so they can't serve as keys.
std::string artist(uint64_t hash, uint32_t index, bool demo)
{
    if (demo)
        return std::string{kDemoArtists[index % kDemoArtists.size()]};
    // A hash of 7 lands here and, as 7 >> 8 is 0, gives the first special name.
    if (hash % 29 == 7)
        return std::string{pick(kSpecialArtists, hash >> 8)};
    // The pattern comes from bits 5 and 6, below those used for the words, so each pattern can
    // meet any first word.
    switch ((hash >> 5) % 4) {
    case 0: return join("The", " ", join(pick(kAdjectives, hash >> 9), " ", pick(kNouns, hash >> 17)));
    case 1: return join(pick(kAdjectives, hash >> 9), " ", pick(kNouns, hash >> 17));
    case 2: return join(pick(kNouns, hash >> 9), " & ", pick(kNouns, hash >> 17));
    // The number runs from 0 to 96: index 100 gives 3.
    default: return join(pick(kAdjectives, hash >> 9), " ", pick(kNouns, hash >> 17)) + " " + std::to_string(index % 97);
    }
}

// Same scheme as artist(), with the pattern taken from bits 3 and 4. Hash 0 gives "Harbour of
// Harbour", since nothing stops both words from being the same.
std::string album(uint64_t hash, uint32_t index, bool demo)
{
    if (demo)
        return std::string{kDemoAlbums[index % kDemoAlbums.size()]};
    switch ((hash >> 3) % 4) {
    case 0: return join(pick(kNouns, hash >> 9), " of ", pick(kNouns, hash >> 17));
    case 1: return join("The", " ", join(pick(kAdjectives, hash >> 9), " ", pick(kNouns, hash >> 17)));
    // Volumes run from 1 to 12 and start over: index 11 gives "Vol. 12" and index 12 gives "Vol.
    // 1".
    case 2: return join(pick(kAdjectives, hash >> 9), " ", pick(kNouns, hash >> 17)) + " Vol. " + std::to_string(1 + index % 12);
    default: return join(pick(kVerbs, hash >> 9), " ", pick(kNouns, hash >> 17));
    }
}

// Depends on the hash alone. The other two parameters keep the signature in line with artist() and
// album(), and demo tracks get the same names as the rest.
std::string track(uint64_t hash, uint32_t index, bool demo)
{
    (void)index;
    (void)demo;
    switch ((hash >> 3) % 5) {
    case 0: return join(pick(kVerbs, hash >> 9), " the ", pick(kNouns, hash >> 17));
    case 1: return join(pick(kAdjectives, hash >> 9), " ", pick(kNouns, hash >> 17));
    case 2: return join(pick(kVerbs, hash >> 9), " ", pick(kAdjectives, hash >> 17));
    // Hash 24 comes here, as 24 >> 3 is 3. Both words are then the first in their tables, which
    // gives "A Velvet Harbour".
    case 3: {
        const std::string_view adjective = pick(kAdjectives, hash >> 9);
        // Looks for capitals alone, which works because the adjectives in the table are
        // capitalised: "Electric" and "Amber" take "An".
        const bool vowel = std::string_view{"AEIOU"}.find(adjective.front()) != std::string_view::npos;
        return join(vowel ? "An" : "A", " ", join(adjective, " ", pick(kNouns, hash >> 17)));
    }
    default: return join(pick(kNouns, hash >> 9), " (", pick(kVerbs, hash >> 17)) + ")";
    }
}

// The number is the index plus one, so generated playlists with different indexes have different
// names. Hash 0 with index 0 gives "Velvet Harbour Mix 1".
std::string playlist(uint64_t hash, uint32_t index, bool demo)
{
    static constexpr std::array<std::string_view, 8> kDemo{"Morning Coffee", "Road Trip",  "Focus",        "Rainy Day",
                                                           "Late Night",     "Favourites", "Dinner Party", "Workout"};
    if (demo)
        return std::string{kDemo[index % kDemo.size()]};
    return join(pick(kAdjectives, hash >> 7), " ", pick(kNouns, hash >> 15)) + " Mix " + std::to_string(index + 1);
}

std::string collection(uint64_t hash, uint32_t index, bool demo)
{
    static constexpr std::array<std::string_view, 4> kDemo{"Essentials", "Acoustic Evenings", "Deep Cuts", "New Arrivals"};
    if (demo)
        return std::string{kDemo[index % kDemo.size()]};
    // The empty third part makes join() act as a plain append: hash 0 with index 0 gives "Harbour
    // Collection 1".
    return join(pick(kNouns, hash >> 7), " Collection", "") + " " + std::to_string(index + 1);
}

// Gives one or two genres, never none and never the same one twice. Hash 1 gives "Jazz" and, as
// its upper bits are 0, also "Rock".
std::vector<std::string> genres(uint64_t hash)
{
    std::vector<std::string> out{std::string{pick(kGenres, hash)}};
    if ((hash >> 20) % 3 == 0) {
        std::string second{pick(kGenres, hash >> 24)};
        // Both picks can hit the same entry, as with hash 0, where each gives "Rock"; the second
        // is then dropped.
        if (second != out.front())
            out.push_back(second);
    }
    return out;
}

std::string tag(uint64_t hash) { return std::string{pick(kTags, hash)}; }

std::string lyricLine(uint64_t hash)
{
    std::string line{pick(kLyricStarts, hash)};
    line += ' ';
    std::string noun{pick(kNouns, hash >> 11)};
    for (auto& c : noun)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    line += noun;
    return line;
}

// Lower-cases first, since the articles below are compared in lower case. "The Velvet Harbour Vol.
// 2" becomes "velvet harbour vol  0000000002", with two spaces because the full stop turned into
// one.
std::string sortName(const std::string& name)
{
    QString text = QString::fromStdString(name).trimmed().toLower();
    // These vanish without leaving a space, so "hip-hop" becomes "hiphop", while the characters in
    // the next loop keep the words on either side apart.
    for (const QChar c : {QChar(','), QChar('&'), QChar('-'), QChar('{'), QChar('}'), QChar('\'')})
        text.remove(c);
    for (const QChar c : {QChar('.'), QChar('+'), QChar('%')})
        text.replace(c, QChar(' '));
    // Each article is handled once, in this order, so "the a team" loses both and becomes "team".
    // The space in the comparison protects words that merely begin with an article, such as
    // "another". "The The" keeps its second word, because by then no space is left beside it.
    for (const QString& word : {QStringLiteral("the"), QStringLiteral("a"), QStringLiteral("an")}) {
        if (text.startsWith(word + QLatin1Char(' ')))
            text.remove(0, word.size() + 1);
        text.replace(QLatin1Char(' ') + word + QLatin1Char(' '), QStringLiteral(" "));
        if (text.endsWith(QLatin1Char(' ') + word))
            text.chop(word.size() + 1);
    }
    // Pad runs of digits so that numbers sort by value.
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size();) {
        if (text[i].isDigit()) {
            qsizetype j = i;
            while (j < text.size() && text[j].isDigit())
                ++j;
            const QString run = text.mid(i, j - i);
            // Text compares digit by digit, so "12" would sort before "2"; padded to ten digits, 2
            // comes first. Runs of ten digits or more stay as they are, and qMax keeps the count
            // of zeros from going negative.
            out += QString(qMax<qsizetype>(0, 10 - run.size()), QLatin1Char('0')) + run;
            i = j;
        } else {
            out += text[i++];
        }
    }
    return out.toStdString();
}

} // namespace sorvel::testserver::names
