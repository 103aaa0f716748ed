pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Sorvel.NowPlaying
import Sorvel.Shell
import Sorvel.Style

// The lines of one lyrics item. While `polling` (the window shown and the track playing) it reads the
// position every 16 ms; the line being sung is drawn brightest and kept in the middle by an animated
// scroll, lines fade in and out at the very edges, and a click on a timed line seeks to it. The translation
// button floats at the bottom when the lines can be translated into the user's language.
Item {
    id: root
    required property LyricsModel lyrics
    /// Whose position in seconds the lines follow; none: the start.
    property NowPlayingController player: null
    property bool polling: false
    /// The theme icon of the translation button.
    property string translateIcon: ""
    /// What the lines fade into at the top and bottom edges.
    property color fadeColor: palette.window
    /// The opacity of the dimmest line (a line still to come): lines keep their order of emphasis, but
    /// every one reads at 4.5:1 on the window colour.
    readonly property real dimmest: 0.7

    function emphasis(lineOpacity) {
        return root.dimmest + (1 - root.dimmest) * (lineOpacity - 0.3) / 0.7
    }

    /// One read of the position. The polling's reads resume at the current line; a read caused by a seek,
    /// an item change or a status change (`fromStart`) finds the line from the first one.
    function read(fromStart) {
        if (root.lyrics)
            root.lyrics.tick(root.player ? root.player.currentDuration() : 0, fromStart === true)
    }

    /// Brings the current line to the middle, as far as the list's ends allow.
    function centre(animated) {
        const index = root.lyrics ? root.lyrics.currentIndex : -1
        if (index < 0)
            return
        scroll.stop()
        const from = list.contentY
        list.positionViewAtIndex(index, ListView.Center)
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
        topMargin: 32
        bottomMargin: 160
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Lyrics")
        ScrollBar.vertical: ScrollBar {}

        delegate: Item {
            id: line
            required property int index
            required property string text
            required property string translation
            required property real lineOpacity
            required property bool current

            objectName: "lyricsLine" + index
            width: ListView.view.width
            implicitHeight: column.implicitHeight + 12
            Accessible.role: Accessible.Button
            Accessible.name: line.text

            Column {
                id: column
                x: 24
                y: 6
                width: line.width - 48
                spacing: 4
                opacity: root.emphasis(line.lineOpacity)
                Behavior on opacity {
                    NumberAnimation { duration: 250; easing.type: Easing.OutCubic }
                }
                Label {
                    objectName: "lyricsText"
                    width: parent.width
                    text: line.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    // Every line in the text colour, so that the current one, at full opacity, reads
                    // strongest: the accent would read weaker than the lines already sung.
                    color: palette.windowText
                    font.pointSize: Style.lyricSize
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "lyricsTranslation"
                    width: parent.width
                    visible: line.translation.length > 0
                    text: line.translation
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: palette.windowText
                    font.pointSize: Style.lyricTranslationSize
                    font.weight: Font.DemiBold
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
            GradientStop { position: 0.0; color: Style.faded(root.fadeColor, 1.0) }
            GradientStop { position: 0.06; color: Style.faded(root.fadeColor, 0.0) }
            GradientStop { position: 0.88; color: Style.faded(root.fadeColor, 0.0) }
            GradientStop { position: 1.0; color: Style.faded(root.fadeColor, 1.0) }
        }
    }

    AbstractButton {
        id: translate
        objectName: "translateButton"
        readonly property bool on: root.lyrics !== null && root.lyrics.showTranslations
        readonly property bool busy: root.lyrics !== null && root.lyrics.translating
        // A wide window keeps the disc at the trailing corner, a narrow one in the middle.
        readonly property bool wide: root.width >= 900

        visible: root.lyrics !== null && root.lyrics.translationOffered
        width: 56
        height: 56
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        x: wide ? root.width - width - 16 : (root.width - width) / 2
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        text: qsTr("Translate lyrics")
        checkable: false
        Accessible.role: Accessible.CheckBox
        Accessible.name: qsTr("Translate lyrics")
        Accessible.checkable: true
        Accessible.checked: translate.on
        ToolTip.visible: hovered
        ToolTip.text: qsTr("Translate lyrics")
        ToolTip.delay: 600
        // Off: the text colour on the button colour; on: the accent's own text colour on the accent.
        readonly property color ink: translate.on ? palette.highlightedText : palette.buttonText
        contentItem: Item {
            IconImage {
                objectName: "translateIcon"
                anchors.centerIn: parent
                width: 26
                height: 26
                sourceSize: Qt.size(26, 26)
                name: translate.busy ? "" : root.translateIcon
                color: translate.ink
            }
        }
        background: Rectangle {
            radius: width / 2
            color: translate.on ? palette.highlight : palette.button
            border.width: 1
            border.color: translate.on ? palette.highlight : Style.faded(palette.windowText, 0.3)
            // Hovered: the style's hover fill over either state.
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: translate.hovered ? Style.hoverFill : Style.none
            }
            FocusRing { shown: translate.visualFocus; radius: parent.radius + Style.focusRingWidth }
        }
        onClicked: root.lyrics.toggleTranslations()

        BusyIndicator {
            objectName: "translateSpinner"
            anchors.centerIn: parent
            width: 32
            height: 32
            running: translate.busy
            visible: running
        }
    }
}
