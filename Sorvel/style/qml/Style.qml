pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick
import Sorvel.Style

// The measures, type sizes, opacities and colours every view draws with (logical pixels; the desktop
// scale applies). A page never writes its own: a font factor, a grey or an opacity belongs here.
QtObject {
    // Spacing: the unit and the gaps.
    readonly property int unit: 4
    readonly property int gapSmall: 8
    readonly property int gap: 12
    readonly property int gapLarge: 16
    /// Also how far every page's content starts from the page's edges (Home, grids, lists, headers).
    readonly property int margin: 24

    // Sidebar.
    readonly property int sidebarWidth: 220
    readonly property int sidebarMinWidth: 180
    readonly property int sidebarMaxWidth: 320
    /// The compact window's sidebar: its rows' icons alone.
    readonly property int sidebarRailWidth: 48
    readonly property int sidebarRowHeight: 30
    readonly property int sidebarHeaderHeight: 26
    readonly property int iconSize: 16

    // Section toolbar.
    readonly property int toolbarHeight: 44
    readonly property int searchMinWidth: 240
    readonly property int searchMaxWidth: 320
    /// The least of its title a toolbar shows: a shorter room drops the title rather than cut it to a letter.
    readonly property int toolbarTitleMinWidth: 96

    // Rows and grids.
    readonly property int songRowHeight: 32
    readonly property int trackRowHeight: 44
    readonly property int rowCoverSize: 32
    readonly property int rowCoverRadius: 4
    readonly property int gridCellMaxWidth: 200
    readonly property int gridGap: 16
    readonly property int coverRadius: 6
    /// The disc under a mark on a cover (the favourite heart), so that it reads on any art.
    readonly property int coverMarkDisc: 24
    readonly property int headerCoverMin: 200
    readonly property int headerCoverMax: 240
    /// A Home shelf's tile: the side of its square cover, and its width.
    readonly property int tileSize: 150
    /// Pages with lists keep their content in a column of at most this width.
    readonly property int contentMaxWidth: 1100

    // Now-playing bar.
    readonly property int barHeight: 80
    readonly property int barCoverSize: 56
    readonly property int volumeWidth: 120
    /// Play and pause share one box. At one size the theme's pause carries about 1.6 times play's ink, so
    /// pause takes the theme's next size down (its own drawing for that size, sharp): the two then weigh
    /// the same.
    readonly property int barPlayButtonSize: 40
    readonly property int barPlayIconSize: 32
    readonly property int barPauseIconSize: 22
    /// The least the bar's title and artist keep before the volume slider goes behind its speaker.
    readonly property int barTitleMinWidth: 140

    // Dialogs and sheets.
    readonly property int dialogMinWidth: 480
    readonly property int dialogMaxWidth: 560
    readonly property int dialogMargin: 24
    /// The least height of the sheets that list or ask for something (add to a playlist, new playlist).
    readonly property int sheetMinHeight: 400

    // Sign-in and first sync: every step in one centred column, its buttons and its icon.
    readonly property int onboardingWidth: 380
    readonly property int onboardingButtonWidth: 260
    readonly property int onboardingIconSize: 48

    // Controls.
    readonly property int buttonHeight: 32
    readonly property int buttonRadius: 6
    readonly property int compactButtonMinWidth: 120
    readonly property int compactButtonMaxWidth: 180
    readonly property int toolButtonSize: 28
    readonly property int menuMinWidth: 200
    readonly property int menuItemHeight: 28
    readonly property int sliderGroove: 4
    readonly property int sliderHandle: 14
    readonly property int sliderHandleHover: 18
    readonly property int switchWidth: 36
    readonly property int switchHeight: 20
    readonly property int focusRingWidth: 2
    /// The clear button inside a search field.
    readonly property int clearButtonSize: 24
    readonly property int checkBoxSize: 16
    readonly property int checkBoxRadius: 4
    /// A progress bar: a thin groove, at least this wide where its layout gives no width.
    readonly property int progressHeight: 6
    readonly property int progressMinWidth: 200
    /// One sweep of the moving run of a progress bar without a count.
    readonly property int progressRunDuration: 900
    /// A raised surface's shadow (menus, popups): how far it spreads past the edge, and how far down.
    readonly property int shadowSpread: 8
    readonly property int shadowOffset: 2
    readonly property int tabMinWidth: 72
    /// A scroll bar: its handle while the view scrolls and under the pointer, the gap round it, its
    /// least length, and how long it stays once the scrolling stopped.
    readonly property int scrollBarThin: 4
    readonly property int scrollBarThick: 8
    readonly property int scrollBarPadding: 2
    readonly property int scrollBarMinLength: 32
    readonly property int scrollBarLinger: 600

    // Motion: panes, sheets, hover and scrolling.
    readonly property int duration: 200
    readonly property int easing: Easing.OutCubic

    // Type: relative to the system font.
    readonly property real titleScale: 1.6
    readonly property real headlineScale: 1.25
    readonly property real captionScale: 0.85
    readonly property font bodyFont: Qt.application.font
    readonly property font titleFont: Theme.scaledFont(bodyFont, titleScale, Font.DemiBold)
    readonly property font headlineFont: Theme.scaledFont(bodyFont, headlineScale, Font.DemiBold)
    readonly property font captionFont: Theme.scaledFont(bodyFont, captionScale, bodyFont.weight)
    /// Ids and codes at the caption size, in the desktop's fixed-pitch font.
    readonly property font codeCaptionFont: Theme.scaledFont(Theme.codeFont(bodyFont), captionScale, bodyFont.weight)
    /// The point sizes of the four styles, for a control that keeps its own font otherwise.
    readonly property real titleSize: bodyFont.pointSize * titleScale
    readonly property real headlineSize: bodyFont.pointSize * headlineScale
    readonly property real bodySize: bodyFont.pointSize
    readonly property real captionSize: bodyFont.pointSize * captionScale
    /// The lyrics window's lines and their translations.
    readonly property real lyricSize: bodyFont.pointSize * 2.2
    readonly property real lyricTranslationSize: bodyFont.pointSize * 1.25
    /// The lyrics' column: at most this wide, centred, and at least this far from the window's sides.
    readonly property int lyricColumnMaxWidth: 720
    readonly property int lyricMargin: 48
    /// How much of the window's colour covers the blurred artwork behind the lyrics: the lines to come
    /// keep 4.5:1 over white or black artwork.
    readonly property real lyricMaterialOpacity: 0.9

    // Opacities.
    /// Secondary text: the text colour at this opacity (it keeps 4.5:1 on both palettes).
    readonly property real secondaryOpacity: 0.65
    /// Secondary text on the accent's tint (the keyboard's row), where 0.65 would fall to the limit.
    readonly property real secondaryOnTintOpacity: 0.75
    /// The hover fill of rows and flat buttons: the highlight at this opacity.
    readonly property real hoverOpacity: 0.08
    /// A disabled control.
    readonly property real disabledOpacity: 0.4

    // Colours: the palette the colour scheme chose (light or dark), and what is made from it.
    readonly property bool dark: Theme.dark
    readonly property color accent: Theme.accent
    readonly property color onAccent: Theme.onAccent
    readonly property color negative: Theme.negative
    readonly property color window: Theme.window
    readonly property color windowText: Theme.windowText
    readonly property color base: Theme.base
    readonly property color alternateBase: Theme.alternateBase
    readonly property color text: Theme.text
    readonly property color button: Theme.button
    readonly property color buttonText: Theme.buttonText
    readonly property color mid: Theme.mid
    readonly property color scrim: Theme.scrim
    /// Shadows under floating items: black, made faint with faded().
    readonly property color shadow: "black"
    /// How dark a raised surface's shadow is right at its edge (it fades out over `shadowSpread`).
    readonly property real shadowStrength: dark ? 0.5 : 0.2
    readonly property color hoverFill: Qt.rgba(accent.r, accent.g, accent.b, hoverOpacity)
    /// The focus ring: the accent, which reads on the window and base colours of either palette.
    readonly property color focusColor: accent
    /// The focus ring on an accent fill (a selected row): the accent's text colour, inside the fill.
    readonly property color focusOnAccent: onAccent
    /// A pressed row or button, and the keyboard's row: the highlight a little stronger than the hover.
    readonly property color pressFill: Qt.rgba(accent.r, accent.g, accent.b, 0.15)
    /// The open tab: the accent's tint, on which the accent still reads as text (4.5:1).
    readonly property color tintFill: Qt.rgba(accent.r, accent.g, accent.b, 0.12)
    /// A text field's edge while it has no keyboard: visible on the window and the base colours.
    readonly property color fieldEdge: faded(text, 0.3)
    /// A menu's surface: the base colour in light; in dark lighter than the window it opens over.
    readonly property color menuFill: dark ? Qt.lighter(window, 1.3) : base
    /// A menu's edge.
    readonly property color menuEdge: faded(text, dark ? 0.22 : 0.15)
    /// The symbol tiles (favourites, genres, downloads): fills that keep their symbol in `onTile`
    /// readable in both palettes.
    readonly property color tileFavourites: "#e84393"
    /// The Collections screen's tiles: the favourite albums' pink and a collection's green, each at 0.8.
    readonly property color tileFavouriteAlbums: Qt.rgba(1, 0.176, 0.333, 0.8)
    readonly property color tileCollection: Qt.rgba(0.204, 0.78, 0.349, 0.8)
    readonly property color tileGenre: "#8e44ad"
    readonly property color tileDownloads: "#17a2c7"
    /// The one placeholder tile of a cover or a list without a picture: a mid tone, its glyph in ink.
    readonly property color placeholderFill: faded(mid, 0.6)
    readonly property color placeholderInk: faded(windowText, secondaryOpacity)
    readonly property color onTile: "white"
    /// Text and symbols on an `onTile` fill (the capsules on a card's veil).
    readonly property color onTileInk: "black"
    /// The veil over artwork under a mark or text in `onTile` (a row's playing mark, a card's panel).
    readonly property color veil: Qt.rgba(0, 0, 0, 0.4)
    /// The disc under a mark on a cover: the page's colour, translucent, so the accent mark on it reads
    /// on pale and dark art alike.
    readonly property color coverMarkFill: faded(base, 0.8)
    /// Opaque enough that a card's title and buttons read whatever the art under it.
    readonly property color panelVeil: Qt.rgba(0.08, 0.08, 0.1, 0.86)
    /// A flat toolbar button's close glyph, a plain cross: the icon theme's window-close may be a filled disc.
    readonly property url closeIcon: "qrc:/Sorvel/Style/icons/window-close.svg"
    /// A plain gear for general settings: the icon theme's preferences-system may be a coloured app icon.
    readonly property url settingsIcon: "qrc:/Sorvel/Style/icons/preferences-system.svg"
    /// Transparent, for an item that draws no fill.
    readonly property color none: "transparent"

    /// `c` at `opacity` (times its own alpha): a secondary icon or rule.
    function faded(c, opacity) { return Qt.rgba(c.r, c.g, c.b, c.a * opacity) }

    /// What secondary caption text keeps on its own background: small antialiased glyphs lose some of
    /// the contrast their colour has, so more than text's 4.5:1.
    readonly property real secondaryCaptionContrast: 5.5
    /// Secondary text in `ink` drawn opaque on `background`: the ink at the secondary opacity over it,
    /// and stronger where that background leaves it under `secondaryCaptionContrast` (the window colour
    /// in light, which is darker than the base).
    function secondaryOn(ink, background) {
        const channel = c => c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
        const luminance = c => 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
        const over = (o) => Qt.rgba(ink.r * o + background.r * (1 - o), ink.g * o + background.g * (1 - o),
                                    ink.b * o + background.b * (1 - o), 1)
        const under = luminance(background)
        const contrast = (c) => {
            const l = luminance(c)
            return (Math.max(l, under) + 0.05) / (Math.min(l, under) + 0.05)
        }
        let opacity = secondaryOpacity
        while (opacity < 1 && contrast(over(opacity)) < secondaryCaptionContrast)
            opacity = Math.min(1, opacity + 0.01)
        return over(opacity)
    }
    /// A shortcut as menus and tooltips show it ("Ctrl+Q").
    function shortcutText(shortcut) { return Theme.shortcutText(shortcut) }
    /// Makes a FocusRing in `host`, shown while `shown()` holds, its corners at `radius()`: for the kit's
    /// controls, which make theirs the first time it is to show (most controls never see the keyboard).
    function makeFocusRing(host, shown, radius) {
        const ring = Qt.createComponent("FocusRing.qml")
        // Through an incubator: a component keeps the state of its last createObject() until it goes.
        const incubator = ring.incubateObject(host, {shown: Qt.binding(shown), radius: Qt.binding(radius)}, Qt.Synchronous)
        // Inside an asynchronous incubation it would wait for its turn: made now.
        if (incubator.object === null)
            incubator.forceCompletion()
        return incubator.object
    }
}
