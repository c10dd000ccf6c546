import QtQuick
import Zuvevivezid.Design

// The keyboard-focus ring of every control in the window: placed once above the window's
// content. Two strokes, the ring's colour inside and the surface's outside, keep it visible on
// a gradient or a picture as well as on the palette's own surfaces.
WDFocusFrame {
    id: frame

    objectName: "focusFrame"
    anchors.fill: parent
    z: 1000

    readonly property real gap: 2
    readonly property real ringWidth: 2

    Rectangle {
        objectName: "focusRing"
        visible: frame.shown
        x: frame.targetRect.x - frame.gap - frame.ringWidth
        y: frame.targetRect.y - frame.gap - frame.ringWidth
        width: frame.targetRect.width + 2 * (frame.gap + frame.ringWidth)
        height: frame.targetRect.height + 2 * (frame.gap + frame.ringWidth)
        radius: frame.targetRadius > 0 ? frame.targetRadius + frame.gap + frame.ringWidth : 3
        color: "transparent"
        border.width: frame.ringWidth
        border.color: WDStyle.focusRingColor(WD.palette)

        Rectangle {
            anchors.fill: parent
            anchors.margins: -1
            radius: parent.radius + 1
            color: "transparent"
            border.width: 1
            border.color: WD.palette.surface
        }
    }
}
