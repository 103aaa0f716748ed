pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The header of the album, artist and playlist pages: the cover (put an item in `cover`; its corners are
// rounded in `surface`), the title in the headline style as the page's heading, `subtitle` and `detail`
// in secondary text, Play and Shuffle (`play()`, `shuffle()`), and an overflow button (`overflow(button)`
// opens the page's menu from it). Below `compactWidth` the cover sits above the text.
Item {
    id: header

    property string title
    property string subtitle
    property string detail
    property int coverSize: width >= 720 ? Style.headerCoverMax : Style.headerCoverMin
    property color surface: Style.window
    property bool playEnabled: true
    property bool overflowVisible: true
    property string playText: qsTr("Play")
    property string shuffleText: qsTr("Shuffle")
    property string overflowText: qsTr("More")
    /// The object names of the three buttons, for a page whose tests and tools know them by another.
    property string playName: "headerPlay"
    property string shuffleName: "headerShuffle"
    property string overflowName: "headerOverflow"
    readonly property bool compact: width < compactWidth
    property int compactWidth: 560
    default property alias cover: coverSlot.data
    /// Items laid after the overflow button (say, the favourite control).
    property alias extraButtons: extras.data
    /// Where Shift+Tab from Play goes: the list this header heads (a list holding the focus is passed over
    /// on the way back, so it could not be reached from here otherwise).
    property Item backTo: null

    signal play()
    signal shuffle()
    signal overflow(Item button)

    implicitHeight: layout.implicitHeight

    GridLayout {
        id: layout
        width: parent.width
        columns: header.compact ? 1 : 2
        columnSpacing: Style.margin
        rowSpacing: Style.gapLarge

        Item {
            id: coverSlot
            objectName: "headerCover"
            Layout.preferredWidth: header.coverSize
            Layout.preferredHeight: header.coverSize
            Layout.alignment: header.compact ? Qt.AlignHCenter : Qt.AlignTop
            RoundedCorners {
                anchors.fill: parent
                z: 5
                radius: Style.coverRadius
                color: header.surface
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignBottom
            spacing: Style.unit

            // Text, not Label: a Label reads as static text once a screen reader listens.
            Text {
                objectName: "headerTitle"
                Layout.fillWidth: true
                text: header.title
                textFormat: Text.PlainText
                color: Style.windowText
                font: Style.headlineFont
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            SecondaryLabel {
                objectName: "headerSubtitle"
                Layout.fillWidth: true
                text: header.subtitle
                visible: text.length > 0
                font: Style.bodyFont
            }
            SecondaryLabel {
                objectName: "headerDetail"
                Layout.fillWidth: true
                text: header.detail
                visible: text.length > 0
                font: Style.captionFont
            }
            RowLayout {
                Layout.topMargin: Style.gap
                spacing: Style.gapSmall
                PrimaryButton {
                    objectName: header.playName
                    text: header.playText
                    icon.name: "media-playback-start"
                    enabled: header.playEnabled
                    onClicked: header.play()
                    Keys.onBacktabPressed: (event) => {
                        event.accepted = header.backTo !== null
                        if (!event.accepted)
                            return
                        // The list, a focus scope, would hand the focus straight back to this button.
                        focus = false
                        header.backTo.forceActiveFocus(Qt.BacktabFocusReason)
                    }
                }
                SecondaryButton {
                    objectName: header.shuffleName
                    text: header.shuffleText
                    icon.name: "media-playlist-shuffle"
                    enabled: header.playEnabled
                    onClicked: header.shuffle()
                }
                ToolbarButton {
                    id: overflowButton
                    objectName: header.overflowName
                    text: header.overflowText
                    icon.name: "overflow-menu"
                    visible: header.overflowVisible
                    onClicked: header.overflow(overflowButton)
                }
                Row {
                    id: extras
                    spacing: Style.gapSmall
                }
            }
        }
    }
}
