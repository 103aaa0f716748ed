pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvel.NowPlaying
import Sorvel.Shell
import Sorvel.Style

// The lines of one lyrics item, in a centred column of a readable width. While `polling` (the window
// shown and the track playing) it reads the position every 16 ms; the line being sung is drawn strongest
// and kept a little above the middle by an animated scroll, the lines sung are dimmed and the lines to
// come more, lines fade in and out at the very edges, and a click on a timed line seeks to it. A
// translation, when shown, sits close under its line, and the pairs stand apart.
Item {
    id: root
    required property LyricsModel lyrics
    /// Whose position in seconds the lines follow; none: the start.
    property NowPlayingController player: null
    property bool polling: false
    /// Where the current line's middle is kept, as a share of the list's height from its top.
    property real focusShare: 0.38
    /// What the lines fade into at the top and bottom edges.
    property color fadeColor: palette.window
    /// The lines fade in at the top; off under a header, whose edge ends them.
    property bool fadeTop: true
    /// The opacity of a translation: secondary text, which reads at 4.5:1 over the window's material.
    readonly property real translationOpacity: Style.secondaryOpacity

    /// The opacity a line of the model's `lineOpacity` is drawn at.
    function emphasis(lineOpacity) {
        return Math.max(0, Math.min(1, lineOpacity))
    }

    /// One read of the position. The polling's reads resume at the current line; a read caused by a seek,
    /// an item change or a status change (`fromStart`) finds the line from the first one.
    function read(fromStart) {
        if (root.lyrics)
            root.lyrics.tick(root.player ? root.player.currentDuration() : 0, fromStart === true)
    }

    /// Brings the current line to `focusShare` of the height, as far as the list's ends allow.
    function centre(animated) {
        const index = root.lyrics ? root.lyrics.currentIndex : -1
        if (index < 0)
            return
        scroll.stop()
        const from = list.contentY
        list.positionViewAtIndex(index, ListView.Center)
        const item = list.itemAtIndex(index)
        if (item) {
            const least = list.originY - list.topMargin
            const most = Math.max(least, list.originY + list.contentHeight + list.bottomMargin - list.height)
            list.contentY = Math.max(least, Math.min(most, item.y + item.height / 2 - list.height * root.focusShare))
        }
        const to = list.contentY
        if (!animated || from === to)
            return
        list.contentY = from
        scroll.from = from
        scroll.to = to
        scroll.start()
    }

    onLyricsChanged: read(true)
    Component.onCompleted: read(true)

    Timer {
        objectName: "lyricsTimer"
        interval: 16
        repeat: true
        running: root.polling && root.lyrics !== null && root.lyrics.timed
        triggeredOnStart: true
        onTriggered: root.read()
    }

    Connections {
        target: root.lyrics
        function onCurrentIndexChanged() { root.centre(true) }
        // Translated lines change the rows' heights: the current line is put back in the middle at once.
        function onTranslationChanged() { Qt.callLater(root.centre, false) }
    }

    NumberAnimation {
        id: scroll
        target: list
        property: "contentY"
        duration: 350
        easing.type: Easing.InOutQuad
    }

    ListView {
        id: list
        objectName: "lyricsList"
        anchors.fill: parent
        model: root.lyrics
        // Room above the first line, so that it too can stand at the focus line once it is sung.
        topMargin: Math.max(32, list.height * root.focusShare - 40)
        // And below the last, so that every line can reach it.
        bottomMargin: Math.max(160, list.height * (1 - root.focusShare) - 40)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Lyrics")
        ScrollBar.vertical: StyleScrollBar {}

        delegate: Item {
            id: line
            required property int index
            required property string text
            required property string translation
            required property real lineOpacity
            required property bool current
            /// With translations shown the pairs stand apart; a pair itself stays tight.
            readonly property int gap: root.lyrics !== null && root.lyrics.showTranslations ? Style.gapLarge : 6

            objectName: "lyricsLine" + index
            width: ListView.view.width
            implicitHeight: column.implicitHeight + 2 * line.gap
            Accessible.role: Accessible.Button
            Accessible.name: line.text

            // A column of a readable width, centred, with a wide margin on a narrow window.
            Column {
                id: column
                width: Math.min(Style.lyricColumnMaxWidth, line.width - 2 * Style.lyricMargin)
                x: (line.width - width) / 2
                y: line.gap
                spacing: 2
                Label {
                    objectName: "lyricsText"
                    width: parent.width
                    text: line.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    // Every line in the text colour: the current one in full and in bold, the lines
                    // sung dimmed, the lines to come more; each keeps 4.5:1.
                    color: palette.windowText
                    opacity: root.emphasis(line.lineOpacity)
                    font.pointSize: Style.lyricSize
                    font.weight: line.current ? Font.Bold : Font.Normal
                    Behavior on opacity {
                        NumberAnimation { duration: Style.duration; easing.type: Style.easing }
                    }
                }
                // Secondary under its line, in the regular weight.
                Label {
                    objectName: "lyricsTranslation"
                    width: parent.width
                    visible: line.translation.length > 0
                    text: line.translation
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: palette.windowText
                    opacity: root.translationOpacity
                    font.pointSize: Style.lyricTranslationSize
                    font.weight: Font.Normal
                }
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.lyrics.tap(line.index)
            }
        }
    }

    // The fade: the lines come in over the top 6 % and go out over the bottom 12 %; the lines between
    // stay readable.
    Rectangle {
        anchors.fill: list
        gradient: Gradient {
            GradientStop { position: 0.0; color: Style.faded(root.fadeColor, root.fadeTop ? 1.0 : 0.0) }
            GradientStop { position: 0.06; color: Style.faded(root.fadeColor, 0.0) }
            GradientStop { position: 0.88; color: Style.faded(root.fadeColor, 0.0) }
            GradientStop { position: 1.0; color: Style.faded(root.fadeColor, 1.0) }
        }
    }
}
