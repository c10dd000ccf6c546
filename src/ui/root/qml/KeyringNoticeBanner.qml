import QtQuick
import QtQuick.Layouts
import Zuvevivezid.Design
import Zuvevivezid.Root

// The keyring's trouble with the sign-in, said once, above whatever screen shows.
NoticeBanner {
    id: banner

    required property Banners viewModel

    objectName: "keyringNoticeBanner"
    readonly property var look: WDStyle.warningNoticeLook(WD.palette)
    color: look.background
    border.color: look.border
    titleColor: look.title
    messageColor: look.message
    titleGlyph: "WarningTriangle"
    title: banner.viewModel.keyringNotice

    WDChipButton {
        objectName: "keyringNoticeDismiss"
        Layout.fillWidth: true
        tint: WD.palette.text
        borderTint: WD.palette.border
        text: qsTr("Dismiss")
        onClicked: banner.viewModel.dismissKeyringNotice()
    }
}
