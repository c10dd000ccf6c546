import QtQuick
import QtQuick.Layouts
import Zuvevivezid.Design
import Zuvevivezid.Root

// The keyring's trouble with the sign-in, said once, above whatever screen shows.
NoticeBanner {
    id: banner

    required property Banners viewModel

    objectName: "keyringNoticeBanner"
    color: Qt.rgba(WD.warning.r, WD.warning.g, WD.warning.b, 0.12)
    border.color: Qt.rgba(WD.warning.r, WD.warning.g, WD.warning.b, 0.5)
    titleColor: WD.warning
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
