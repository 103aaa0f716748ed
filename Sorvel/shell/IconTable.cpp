/*
 * Translates symbol names into icon names by searching small constant tables. iconName() and
 * accent() share find() over the main table, while categoryIconName() tries its own short table
 * first and falls back to iconName(). A symbol in neither table gives an empty name and a log
 * warning. Nothing here loads an image; the names are resolved through the icon theme, which
 * installIconTheme() sets up.
 */
#include "Sorvel/shell/IconTable.h"

#include "BlurhashImage/ThemeIcons.h"
#include "SorvelLog/Log.h"

#include <array>

namespace sorvel::shell {

namespace {

// The search stops at the first match, so a second row with the same symbol would never be
// reached. Several symbols may share one icon: "shuffle" and "infinity" both give
// "media-playlist-shuffle". "heart" and "heart.fill" also share "love" and differ only in the
// accent flag, which is what tells them apart on screen.
constexpr std::array kEntries{
    IconEntry{"house", "go-home", false},
    IconEntry{"music.note", "view-media-track", false},
    IconEntry{"music.mic", "view-media-artist", false},
    IconEntry{"square.stack", "media-album-cover", false},
    // Four solid squares: "view-grid" is drawn in dots, too faint at sidebar and tile sizes.
    IconEntry{"square.grid.2x2", "view-list-icons", false},
    IconEntry{"square.grid.2x2.fill", "view-list-icons", false},
    IconEntry{"guitars", "view-media-genre", false},
    IconEntry{"guitars.fill", "view-media-genre", false},
    IconEntry{"arrow.down.circle", "download", false},
    IconEntry{"arrow.down.circle.fill", "download", false},
    IconEntry{"arrow.down.circle.dotted", "download", false},
    IconEntry{"music.note.list", "view-media-playlist", false},
    IconEntry{"list.bullet", "view-media-playlist", false},
    IconEntry{"magnifyingglass", "edit-find", false},
    IconEntry{"plus", "list-add", false},
    IconEntry{"text.badge.plus", "media-playlist-append", false},
    IconEntry{"xmark", "window-close", false},
    IconEntry{"xmark.circle", "edit-clear", false},
    IconEntry{"exclamationmark.circle", "dialog-error", false},
    IconEntry{"arrow.clockwise.circle", "view-refresh", false},
    IconEntry{"person.crop.circle", "user-identity", false},
    IconEntry{"lock.fill", "object-locked", false},
    IconEntry{"arrow.up.arrow.down", "view-sort", false},
    IconEntry{"dot.radiowaves.left.and.right", "network-wireless", false},
    IconEntry{"play.fill", "media-playback-start", false},
    IconEntry{"pause.fill", "media-playback-pause", false},
    IconEntry{"forward.fill", "media-skip-forward", false},
    IconEntry{"backward.fill", "media-skip-backward", false},
    IconEntry{"shuffle", "media-playlist-shuffle", false},
    IconEntry{"infinity", "media-playlist-shuffle", false},
    IconEntry{"repeat", "media-playlist-repeat", false},
    IconEntry{"repeat.1", "media-playlist-repeat-song", false},
    IconEntry{"speaker.fill", "audio-volume-muted", false},
    IconEntry{"speaker.wave.1.fill", "audio-volume-low", false},
    IconEntry{"speaker.wave.2.fill", "audio-volume-medium", false},
    IconEntry{"speaker.wave.3.fill", "audio-volume-high", false},
    IconEntry{"heart", "love", false},
    IconEntry{"heart.fill", "love", true},
    IconEntry{"heart.circle.dotted", "love", false},
    IconEntry{"quote.bubble", "view-media-lyrics", false},
    IconEntry{"ellipsis", "overflow-menu", false},
    IconEntry{"checkmark", "checkmark", false},
    IconEntry{"checkmark.circle", "dialog-ok-apply", false},
    IconEntry{"eye", "view-visible", false},
    IconEntry{"eye.slash", "view-hidden", false},
    IconEntry{"info.circle", "documentinfo", false},
    IconEntry{"server.rack", "network-server", false},
    IconEntry{"slider.vertical.3", "view-media-equalizer", false},
    IconEntry{"translate", "globe", false},
    IconEntry{"text.line.first.and.arrowtriangle.forward", "go-top", false},
    IconEntry{"text.line.last.and.arrowtriangle.forward", "go-bottom", false},
    IconEntry{"chevron.left", "go-previous", false},
    IconEntry{"chevron.up", "go-up", false},
    IconEntry{"chevron.down", "go-down", false},
};

// Compares the whole name, case included, so "heart.fill" never matches the "heart" row. The
// returned pointer refers to the constant table and stays valid for the life of the process; null
// means the symbol is not listed.
const IconEntry* find(const QString& symbol)
{
    for (const IconEntry& entry : kEntries)
        if (symbol == QLatin1String(entry.symbol))
            return &entry;
    return nullptr;
}

} // namespace

// Categories whose icon reads badly at 16 px: Breeze's album cover is an empty square there, its genre
// icon a solid shield and its grid three solid squares among outline glyphs. A disc with its note,
// headphones for kinds of music, a folder for the collections (box sets).
constexpr std::array kCategoryEntries{
    IconEntry{"square.stack", "media-optical-audio", false},
    IconEntry{"guitars", "audio-headphones", false},
    IconEntry{"square.grid.2x2", "folder", false},
};

// The span views static storage, so callers may keep it. It covers the main table only, not the
// category replacements.
std::span<const IconEntry> IconTable::entries() { return kEntries; }

// "square.stack" gives "media-optical-audio" here but "media-album-cover" from iconName(). "house"
// has no replacement and falls through to "go-home"; so does "square.grid.2x2.fill", which keeps
// "view-list-icons" because only the unfilled name is replaced.
QString IconTable::categoryIconName(const QString& symbol)
{
    for (const IconEntry& entry : kCategoryEntries)
        if (symbol == QLatin1String(entry.symbol))
            return QString::fromLatin1(entry.iconName);
    return iconName(symbol);
}

QString IconTable::iconName(const QString& symbol)
{
    if (const IconEntry* entry = find(symbol))
        return QString::fromLatin1(entry->iconName);
    // The logger is fetched on the first miss and then reused; the warning itself is repeated for
    // each failed lookup.
    static const auto log = log::logger("IconTable");
    log->warn("No icon for the symbol {}", symbol.toStdString());
    return {};
}

bool IconTable::accent(const QString& symbol) const
{
    const IconEntry* entry = find(symbol);
    // An unknown symbol counts as not accented, and unlike iconName() this logs nothing. The null
    // check must come first, as find() may return no entry.
    return entry && entry->accent;
}

// Forwards to the image library's function of the same name; the qualification is needed, since
// the bare name would call this method again without end.
void IconTable::installIconTheme() { blurhashimage::installIconTheme(); }

} // namespace sorvel::shell
