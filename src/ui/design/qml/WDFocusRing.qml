import QtQuick
import QtQuick.Templates as T
import Zuvevivezid.Design

// The keyboard-focus ring of every control in the window: placed once, it draws itself over the
// content, and in the window's popup layer, which lies over the content, while the focus is in a
// popup. Only then: that layer, shown, takes every press in the window first.
// Two strokes, the ring's colour inside and the surface's outside, keep it visible on a
// gradient or a picture as well as on the palette's own surfaces.
Item {
    id: home

    anchors.fill: parent
    z: 1000

    readonly property Item popupLayer: home.T.Overlay.overlay

    WDFocusFrame {
        id: frame

        objectName: "focusFrame"
        parent: frame.targetInPopup && home.popupLayer ? home.popupLayer : home
        anchors.fill: parent
        z: 1000

        readonly property real gap: 2
        readonly property real ringWidth: 2
        ringOutset: gap + ringWidth

        // Cut where the control's own views cut it: a control scrolled half out of its band
        // keeps only the ring's part beside what is seen of it.
        Item {
            x: frame.visibleArea.x
            y: frame.visibleArea.y
            width: frame.visibleArea.width
            height: frame.visibleArea.height
            clip: true

            Rectangle {
                objectName: "focusRing"
                visible: frame.shown
                x: frame.ringRect.x - parent.x
                y: frame.ringRect.y - parent.y
                width: frame.ringRect.width
                height: frame.ringRect.height
                radius: frame.targetRadius > 0 ? frame.targetRadius + frame.gap + frame.ringWidth
                                               : 3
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
    }
}
