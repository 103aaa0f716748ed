pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.impl

// The favourite mark of a cover or a row that is not a control itself: the filled heart in the accent,
// as FavouriteButton draws it while on, `size` square.
IconImage {
    property int size: Style.iconSize
    width: size
    height: size
    sourceSize: Qt.size(size, size)
    source: "qrc:/Sorvel/Style/icons/love-filled.svg"
    color: Style.accent
}
