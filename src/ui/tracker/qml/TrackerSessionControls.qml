import QtQuick
import QtQuick.Layouts
import Zuvevivezid.Design
import Zuvevivezid.Tracker

// Pause or Resume and Stop, under the tracking screen: its own row, which the tab keeps in sight
// while the screen above it scrolls.
Item {
    id: controls

    required property TrackerActiveViewModel viewModel
    readonly property bool compact: WDEnvironment.wdCompact
    readonly property real outerPadding: compact ? 12 : 20
    // The room between the screen above and the row.
    readonly property real gap: compact ? 10 : 14

    objectName: "controls"
    implicitHeight: gap + row.implicitHeight + outerPadding

    RowLayout {
        id: row
        x: controls.outerPadding
        y: controls.gap
        width: controls.width - 2 * controls.outerPadding
        spacing: controls.compact ? 10 : 14

        WDGradientButton {
            objectName: controls.viewModel.paused ? "resumeButton" : "pauseButton"
            // Half the row each, and the same halves whichever label Pause shows.
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            buttonHeight: controls.compact ? 44 : 52
            glyph: controls.viewModel.paused ? "WDIconPlay" : "WDIconPause"
            glyphSize: 16
            text: controls.viewModel.paused ? "Resume" : "Pause"
            onClicked: controls.viewModel.paused ? controls.viewModel.resume()
                                                 : controls.viewModel.pause()
        }

        WDOutlineButton {
            objectName: "stopButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            buttonHeight: controls.compact ? 44 : 52
            glyph: "WDIconStop"
            glyphSize: 16
            text: "Stop"
            onClicked: controls.viewModel.stop()
        }
    }
}
