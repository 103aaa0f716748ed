pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Sorvel.Style

// One step of the sign-in and of the first sync: a column of one width for every step, centred both
// ways, with the step's icon (the app icon without `iconName`), its title and line, then the step's
// own items. With `backShown`, Back stands at the column's top left, so it moves with the column.
Item {
    id: root

    property string iconName
    property string title
    property string subtitle
    /// For tests: the names of the title's and the line's items.
    property string titleObjectName: "onboardingTitle"
    property string subtitleObjectName: "onboardingSubtitle"
    property bool backShown: false
    property alias bodySpacing: body.spacing
    default property alias content: body.data
    readonly property alias column: column
    signal backClicked()

    ToolbarButton {
        objectName: "backButton"
        anchors.left: column.left
        // The arrow lines up with the column's edge.
        anchors.leftMargin: -leftPadding
        anchors.bottom: column.top
        anchors.bottomMargin: Style.margin
        visible: root.backShown
        display: AbstractButton.TextBesideIcon
        icon.name: "go-previous"
        text: qsTr("Back")
        shortcut: "Alt+Left"
        onClicked: root.backClicked()
    }

    ColumnLayout {
        id: column
        objectName: "onboardingColumn"
        anchors.centerIn: parent
        width: Math.min(Style.onboardingWidth, root.width - 2 * Style.margin)
        spacing: 0

        AppIcon {
            Layout.alignment: Qt.AlignHCenter
            visible: root.iconName.length === 0
        }
        IconImage {
            objectName: "stepIcon"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Style.onboardingIconSize
            Layout.preferredHeight: Style.onboardingIconSize
            visible: root.iconName.length > 0
            name: root.iconName
            sourceSize: Qt.size(Style.onboardingIconSize, Style.onboardingIconSize)
            color: Style.accent
            Accessible.ignored: true
        }
        Label {
            objectName: root.titleObjectName
            Layout.fillWidth: true
            Layout.topMargin: Style.gapLarge
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            textFormat: Text.PlainText
            font.pointSize: Style.titleSize
            font.bold: true
            wrapMode: Text.Wrap
        }
        Label {
            objectName: root.subtitleObjectName
            Layout.fillWidth: true
            Layout.topMargin: Style.gapSmall
            visible: root.subtitle.length > 0
            horizontalAlignment: Text.AlignHCenter
            text: root.subtitle
            textFormat: Text.PlainText
            opacity: Style.secondaryOpacity
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            // As wide as the column also when none of the step's items fills the width (centred buttons).
            Layout.maximumWidth: Infinity
            Layout.topMargin: Style.margin
            spacing: Style.gap
        }
    }
}
