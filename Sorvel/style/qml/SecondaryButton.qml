pragma ComponentBehavior: Bound
import QtQuick

// The secondary button: the palette's button colour in the primary's shape (Shuffle, Cancel).
ButtonBase {
    fill: palette.button
    ink: palette.buttonText
    edge: Style.faded(palette.windowText, 0.18)
}
