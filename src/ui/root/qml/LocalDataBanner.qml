import QtQuick
import Zuvevivezid.Design
import Zuvevivezid.Root

// Writes to the disk do not land. Part of the tracker tab, above Start and Stop, never over them;
// it goes when writing works again, so it offers nothing to press.
NoticeBanner {
    id: banner

    required property Banners viewModel

    objectName: "localDataBanner"
    readonly property var look: WDStyle.warningNoticeLook(WD.palette)
    color: look.background
    border.color: look.border
    titleColor: look.title
    messageColor: look.message
    titleGlyph: "WarningTriangle"
    title: banner.viewModel.cannotSaveTitle
    message: banner.viewModel.cannotSaveText
}
