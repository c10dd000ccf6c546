import QtQuick
import Zuvevivezid.Design
import Zuvevivezid.Root

// Writes to the disk do not land. Part of the tracker tab, above Start and Stop, never over them;
// it goes when writing works again, so it offers nothing to press.
NoticeBanner {
    id: banner

    required property Banners viewModel

    objectName: "localDataBanner"
    color: Qt.rgba(WD.warning.r, WD.warning.g, WD.warning.b, 0.12)
    border.color: Qt.rgba(WD.warning.r, WD.warning.g, WD.warning.b, 0.5)
    titleColor: WD.warning
    titleGlyph: "WarningTriangle"
    title: banner.viewModel.cannotSaveTitle
    message: banner.viewModel.cannotSaveText
}
