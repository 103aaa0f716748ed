pragma ComponentBehavior: Bound
import QtQuick

// The primary button: accent fill, its text in the accent's contrast colour (Play, a dialog's default).
ButtonBase {
    fill: palette.highlight
    ink: palette.highlightedText
}
