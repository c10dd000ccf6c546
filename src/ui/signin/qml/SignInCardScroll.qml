import QtQuick
import QtQuick.Controls.Basic
import Zuvevivezid.Design

// What holds a sign-in screen's card. Its picture gives way before the card would scroll, so
// that the screen's own button stays in sight under a notice, in a window the desktop keeps
// short; a sliver of it would say nothing, so below 40 % of its height it goes whole. Cut short
// all the same, the card scrolls with its bar drawn all the time, and once it fits again (the
// notice gone) it is back at its top.
Flickable {
    id: scroll

    // The picture's height where there is room, and the height everything else takes, the
    // margins around the card included.
    required property real fullBannerHeight
    required property real formHeight
    readonly property real bannerRoom: height - formHeight
    readonly property real bannerHeight: bannerRoom >= 0.4 * fullBannerHeight
                                         ? Math.min(fullBannerHeight, bannerRoom) : 0

    contentWidth: width
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    WDKeyboardScroll { flickable: scroll }
    ScrollBar.vertical: ScrollBar {
        Accessible.name: qsTr("Scroll")
        policy: scroll.contentHeight > scroll.height + 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }
}
