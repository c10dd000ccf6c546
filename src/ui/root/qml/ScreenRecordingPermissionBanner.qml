import QtQuick
import QtQuick.Layouts
import Zuvevivezid.Design
import Zuvevivezid.Root

// Tracking stopped because the screen could no longer be read. The banner says what to change
// (in the session's terms) and can be dismissed; where the desktop has a screen-sharing dialog it
// also opens it, as the permissions screen does.
NoticeBanner {
    id: banner

    required property Banners viewModel

    objectName: "screenRecordingPermissionBanner"
    readonly property var look: WDStyle.warningNoticeLook(WD.palette)
    color: look.background
    border.color: look.border
    titleColor: look.title
    messageColor: look.message
    titleGlyph: "WarningTriangle"
    title: qsTr("Screenshot could not be captured")
    message: banner.viewModel.screenCaptureLostText

    WDChipButton {
        objectName: "permissionBannerOpen"
        visible: banner.viewModel.canAskForScreenRecording
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        tint: banner.look.action
        filled: true
        glyph: "OpenWindow"
        text: qsTr("Open")
        onClicked: banner.viewModel.askForScreenRecording()
    }

    WDChipButton {
        objectName: "permissionBannerDismiss"
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        tint: WD.palette.text
        borderTint: WD.palette.border
        text: qsTr("Dismiss")
        onClicked: banner.viewModel.dismissScreenRecordingBanner()
    }
}
