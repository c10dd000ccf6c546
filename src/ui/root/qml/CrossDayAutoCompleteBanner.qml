import QtQuick
import QtQuick.Layouts
import Zuvevivezid.Design
import Zuvevivezid.Root

// The engine ended a session at midnight; the user may start the same task again.
NoticeBanner {
    id: banner

    required property Banners viewModel

    objectName: "crossDayAutoCompleteBanner"
    color: WD.palette.surface
    border.color: WD.palette.border
    title: qsTr("Session crossed midnight")
    message: qsTr("Task: ") + viewModel.crossDayProjectName

    WDChipButton {
        objectName: "startNewSessionButton"
        // Half the row each, whatever the labels: equal preferred widths share it evenly.
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        wrapLabel: true
        filled: true
        glyph: "WDIconPlay"
        text: qsTr("Start new session")
        onClicked: banner.viewModel.startNewSessionAfterMidnight()
    }

    WDChipButton {
        objectName: "laterButton"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        wrapLabel: true
        tint: WD.palette.text
        borderTint: WD.palette.border
        text: qsTr("Later")
        onClicked: banner.viewModel.dismissCrossDayBanner()
    }
}
