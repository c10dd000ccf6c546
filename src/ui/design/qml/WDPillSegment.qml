import QtQuick
import Zuvevivezid.Design

// One segment of WDPillToggle.
WDButtonBase {
    property bool isActive: false
    kind: WDButtonKind.PillSegment
    active: isActive
    // Selected, as a tab is: the button itself resets its "checked" for screen readers.
    Accessible.selectable: true
    Accessible.selected: isActive
}
