import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Zuvevivezid.Design
import Zuvevivezid.Root
import Zuvevivezid.SignIn
import Zuvevivezid.Tracker

// The tracker's root: one of four layouts, chosen by the model. The popover shows it compact
// (340 wide), the main window regular (filling its window).
Rectangle {
    id: root

    required property RootViewModel viewModel

    objectName: "rootView"
    color: WD.palette.appBackground
    implicitWidth: viewModel.preferredWidth
    // Either window's height is at least the route's, with the notice above it; a signed-in
    // screen that needs more (the tracker under its banners) grows it, as far as the screen
    // allows where the window stands, rather than push a control out of sight.
    implicitHeight: Math.min(neededHeight, windowFit.heightLimit)
    readonly property int neededHeight:
        Math.ceil(Math.max(viewModel.compact ? viewModel.contentHeight : usualWindowHeight,
                           signedInNaturalHeight) + noticeHeight)
    readonly property int usualWindowHeight: 540
    // The notice with the padding above and below it.
    readonly property real noticeHeight: keyringLine.active ? keyringLine.height + 2 * contentPadding
                                                            : 0
    readonly property real signedInNaturalHeight:
        routed.item && routed.item.objectName === "signedInLayout" ? routed.item.implicitHeight : 0
    WDEnvironment.wdCompact: viewModel.compact

    readonly property real contentPadding: viewModel.compact ? 12 : 20

    Behavior on implicitHeight {
        NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
    }

    Component.onCompleted: viewModel.appeared()

    // Escape that nothing on the screen took (a card, a menu, a form) closes the popover.
    signal dismissRequested()
    Keys.onEscapePressed: event => {
        event.accepted = root.viewModel.compact
        if (event.accepted)
            root.dismissRequested()
    }

    // The popover follows the root's height by itself. The main window, sized by the person, is
    // grown while the root needs more than its usual height and returns to its size afterwards.
    WindowFit {
        id: windowFit
        window: root.Window.window
        neededHeight: root.neededHeight
        usualHeight: root.usualWindowHeight
        growsWindow: !root.viewModel.compact
    }

    // A new palette draws every screen afresh: what was open or scrolled starts over. Later, not
    // at once: the change may come from a press inside the screen that is about to go. The
    // keyboard's place is kept: the rebuilt control of the same name takes the focus.
    function rebuildScreens() {
        const focused = root.Window.activeFocusItem
        focusLanding.preferredName = focused && focused.activeFocusOnTab ? focused.objectName : ""
        routed.active = false
        routed.active = true
    }

    // A screen that replaces the one holding the focus (sign-in done, a company picked, the
    // screens rebuilt) hands it to its first control, so the keyboard goes on from there.
    function landFocus() {
        const screen = routed.item
        if (!screen)
            return
        focusLanding.land(screen.focusContent !== undefined ? screen.focusContent : screen)
        focusLanding.preferredName = ""
    }

    WDFocusLanding { id: focusLanding }

    Connections {
        target: WD
        function onPaletteChanged() { Qt.callLater(root.rebuildScreens) }
    }

    // Above the screen, not over it: what it says may concern the sign-in form below.
    Loader {
        id: keyringLine
        active: root.viewModel.banners.keyringNotice !== ""
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: active ? root.contentPadding : 0
        height: item ? item.implicitHeight : 0
        sourceComponent: KeyringNoticeBanner {
            viewModel: root.viewModel.banners
        }
    }

    Loader {
        id: routed
        objectName: "routedContent"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.top: keyringLine.bottom
        anchors.topMargin: keyringLine.active ? root.contentPadding : 0
        onLoaded: Qt.callLater(root.landFocus)
        sourceComponent: {
            switch (root.viewModel.route) {
            case RootViewModel.Restoring: return restoringScreen
            case RootViewModel.SignedOut: return signInScreen
            case RootViewModel.ForcedUpdate: return forcedUpdateScreen
            default: return signedInLayout
            }
        }
    }

    Component {
        id: restoringScreen

        RestoringSessionScreen {
            viewModel: root.viewModel
        }
    }

    Component {
        id: signInScreen

        LoginView {
            id: signInView
            objectName: "signInScreen"
            viewModel: root.viewModel.signInServices.createViewModel(signInView)
        }
    }

    Component {
        id: forcedUpdateScreen

        ForceUpdateScreen {
            viewModel: root.viewModel
        }
    }

    Component {
        id: signedInLayout

        ColumnLayout {
            objectName: "signedInLayout"
            spacing: 0
            // The focus goes first to the screen under the header.
            readonly property Item focusContent: mainContent

            WDHeaderBar {
                Layout.fillWidth: true
                statusColor: root.viewModel.statusColor
                statusLabel: root.viewModel.statusLabel
                showOpenAppButton: root.viewModel.showOpenAppButton
                glow: root.viewModel.glow
                onOpenRequested: root.viewModel.openMainWindow()
            }

            Loader {
                id: mainContent
                objectName: "mainContent"
                onLoaded: Qt.callLater(root.landFocus)
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: {
                    if (root.viewModel.mainContent === RootViewModel.Permissions)
                        return permissionsContent
                    if (root.viewModel.mainContent === RootViewModel.InterruptedSession)
                        return interruptedContent
                    return tabContent
                }
            }

            WDTabBar {
                objectName: "tabBar"
                Layout.fillWidth: true
                activeTab: root.viewModel.activeTab
                items: root.viewModel.tabItems
                onTabSelected: (tab) => root.viewModel.selectTab(tab)
            }
        }
    }

    Component {
        id: permissionsContent

        Flickable {
            objectName: "permissionsContent"
            contentHeight: permissions.implicitHeight + 2 * root.contentPadding
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            PermissionsView {
                id: permissions
                x: root.contentPadding
                y: root.contentPadding
                width: parent.width - 2 * root.contentPadding
                viewModel: root.viewModel
            }
        }
    }

    Component {
        id: interruptedContent

        Item {
            objectName: "interruptedSessionContent"

            InterruptedSessionView {
                anchors.centerIn: parent
                width: parent.width - 2 * root.contentPadding
                viewModel: root.viewModel
            }
        }
    }

    Component {
        id: tabContent

        Item {
            objectName: "tabContent"
            // The tracker tab's whole height, banners included, so that the popover can grow to
            // show it.
            implicitHeight: trackerTabLoader.item ? trackerTabLoader.item.naturalHeight : 0

            Loader {
                id: trackerTabLoader
                objectName: "trackerTabLoader"
                anchors.fill: parent
                active: root.viewModel.activeTab === 0
                sourceComponent: trackerTab
            }

            Loader {
                objectName: "otherTabLoader"
                anchors.fill: parent
                active: root.viewModel.activeTab !== 0
                sourceComponent: [null, summaryTab, screenshotsTab, settingsTab][
                    root.viewModel.activeTab]
            }
        }
    }

    // The tracker tab: its banners, then the not-tracking screen, or the tracking screen while a
    // session runs with Pause and Stop below it. Those two never scroll: where the window is too
    // short for the whole tab (a notice above it, a window the desktop keeps at the height it
    // was placed at), the rest scrolls above them, its bar shown, and they stay in sight. The
    // banners give way first: they scroll in a band of their own above the screen.
    Component {
        id: trackerTab

        Item {
            id: trackerPage
            objectName: "trackerPage"
            // All of it shown, banners included: what the windows grow to hold.
            readonly property real naturalHeight: trackerScroll.naturalHeight + controlsHeight
            readonly property real controlsHeight:
                sessionControls.item ? sessionControls.item.implicitHeight : 0

            ScrollView {
                id: trackerScroll
                objectName: "trackerTab"
                readonly property real naturalHeight:
                    (bannerArea.visible ? bannerArea.contentHeight + trackerColumn.spacing : 0)
                    + trackerScreen.implicitHeight + topPadding + bottomPadding
                // As high as its content where the window has room, so that the controls
                // follow the screen; the room left stays below them.
                width: parent.width
                height: Math.min(naturalHeight, parent.height - trackerPage.controlsHeight)
                // What a screen reader names when the focus rests on the tab itself, as after
                // Start or Stop, when the button pressed is gone.
                Accessible.name: qsTr("Tracker")
                contentWidth: availableWidth
                clip: true
                // Drawn all the time it scrolls: the screen cut short must say there is more.
                // The screen reader's names of its bars; nothing scrolls sideways.
                ScrollBar.vertical: ScrollBar {
                    parent: trackerScroll
                    x: trackerScroll.mirrored ? 0 : trackerScroll.width - width
                    y: trackerScroll.topPadding
                    height: trackerScroll.availableHeight
                    Accessible.name: qsTr("Scroll")
                    // By the height the tab asks, not the content's, which the layout settles a
                    // frame later: the bar would flash up as the screens change.
                    policy: trackerScroll.naturalHeight > trackerScroll.height + 1
                            ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }
                ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AlwaysOff }
                readonly property WDKeyboardScroll keyboardScroll: WDKeyboardScroll {
                    flickable: trackerScroll.contentItem
                }

                ColumnLayout {
                    id: trackerColumn
                    width: trackerScroll.availableWidth
                    spacing: 12

                    Flickable {
                        id: bannerArea
                        objectName: "trackerBannerArea"
                        // A banner's first line, enough to see that something is wrong, however
                        // short the window; no more, or the screen under it (Start, the clock)
                        // would scroll out of a window the screen keeps short.
                        readonly property real leastHeight: 48
                        readonly property real room: trackerScroll.availableHeight
                                                     - trackerScreen.implicitHeight
                                                     - trackerColumn.spacing
                        // By the model's facts: a child of a hidden band reads hidden too, so the
                        // band could never come back by its banners' visibility.
                        visible: root.viewModel.banners.hasTrackerBanners
                        Layout.fillWidth: true
                        // Whole where they fit, give or take the pixel the window's height was
                        // rounded by.
                        Layout.preferredHeight: contentHeight <= room + 1 ? contentHeight
                                                                          : Math.max(leastHeight, room)
                        contentHeight: banners.implicitHeight + banners.y
                        boundsBehavior: Flickable.StopAtBounds
                        interactive: contentHeight > height + 1
                        clip: true
                        // Shown all the time it scrolls: a band cut short must say there is more.
                        ScrollBar.vertical: ScrollBar {
                            Accessible.name: qsTr("Scroll")
                            visible: bannerArea.interactive
                            policy: ScrollBar.AlwaysOn
                        }

                        ColumnLayout {
                            id: banners
                            objectName: "trackerBanners"
                            x: root.contentPadding
                            y: 12
                            width: bannerArea.width - 2 * root.contentPadding
                            spacing: 12

                            // Made only while shown: a hidden item still costs each repaint of the
                            // window a walk over its nodes.
                            Loader {
                                active: root.viewModel.banners.cannotSaveLocalData
                                visible: active
                                Layout.fillWidth: true
                                sourceComponent: LocalDataBanner {
                                    viewModel: root.viewModel.banners
                                }
                            }

                            Loader {
                                active: root.viewModel.banners.screenRecordingPermissionLost
                                visible: active
                                Layout.fillWidth: true
                                sourceComponent: ScreenRecordingPermissionBanner {
                                    viewModel: root.viewModel.banners
                                }
                            }

                            Loader {
                                active: root.viewModel.banners.hasCrossDayProject
                                visible: active
                                Layout.fillWidth: true
                                sourceComponent: CrossDayAutoCompleteBanner {
                                    viewModel: root.viewModel.banners
                                }
                            }
                        }
                    }

                    Loader {
                        id: trackerScreen
                        objectName: "trackerScreen"
                        Layout.fillWidth: true
                        sourceComponent: root.viewModel.isTracking ? trackerActive : trackerIdle
                    }
                }

                Component {
                    id: trackerIdle
                    TrackerIdleView {
                        id: idleView
                        viewModel: root.viewModel.trackerServices.createIdleViewModel(idleView)
                    }
                }

                Component {
                    id: trackerActive
                    TrackerActiveView {
                        id: activeView
                        viewModel: root.viewModel.trackerServices.createActiveViewModel(activeView)
                        motivationalPhraseIndex: root.viewModel.motivationalPhraseIndex
                    }
                }
            }

            Loader {
                id: sessionControls
                objectName: "sessionControls"
                active: trackerScreen.item instanceof TrackerActiveView
                y: trackerScroll.height
                width: parent.width
                sourceComponent: TrackerSessionControls {
                    viewModel: trackerScreen.item.viewModel
                }
            }
        }
    }

    // The summary, screenshots and settings tabs: each screen, padded, in a view that scrolls by
    // the wheel and by dragging.
    Component {
        id: summaryTab

        DragScrollView {
            objectName: "summaryTab"
            topMargin: root.contentPadding
            bottomMargin: root.contentPadding

            SummaryView {
                id: summaryView
                x: root.contentPadding
                width: parent.width - 2 * root.contentPadding
                viewModel: root.viewModel.summaryServices.createViewModel(summaryView)
            }
        }
    }

    Component {
        id: screenshotsTab

        DragScrollView {
            objectName: "screenshotsTab"
            topMargin: root.contentPadding
            bottomMargin: root.contentPadding

            ScreenshotsView {
                id: screenshotsView
                x: root.contentPadding
                width: parent.width - 2 * root.contentPadding
                viewModel: root.viewModel.screenshotsServices.createViewModel(screenshotsView)
            }
        }
    }

    Component {
        id: settingsTab

        DragScrollView {
            objectName: "settingsTab"
            topMargin: root.contentPadding
            bottomMargin: root.contentPadding

            SettingsView {
                id: settingsView
                x: root.contentPadding
                width: parent.width - 2 * root.contentPadding
                viewModel: root.viewModel.settingsServices.createViewModel(settingsView)
            }
        }
    }

    // Shows which control has the keyboard focus, over everything the window holds.
    WDFocusRing {}
}
