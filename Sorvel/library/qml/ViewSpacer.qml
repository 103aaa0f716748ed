pragma ComponentBehavior: Bound
import QtQuick

// An empty stretch before or after a view's delegates, as its header or footer; the view's file sizes
// it, and may lay its own items over it. A file of its own: Qt 6.4 makes no header of a view from a
// component of a bound file.
Item {
    height: 1
}
