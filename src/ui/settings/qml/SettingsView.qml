import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Zuvevivezid.Design
import Zuvevivezid.Settings

// The settings tab: the permissions tracking needs, the account with logout, the colour palette
// and the version with an update check, as four titled cards.
ColumnLayout {
    id: view

    required property SettingsViewModel viewModel

    objectName: "settingsView"
    spacing: 12

    Component.onCompleted: view.viewModel.appeared()

    readonly property bool windowActive: Window.active
    readonly property bool windowShown: Window.visibility !== Window.Hidden
    onWindowActiveChanged: if (windowActive) view.viewModel.windowCameForward()
    onWindowShownChanged: if (windowShown) view.viewModel.windowCameForward()

    WDSectionCard {
        objectName: "permissionsCard"
        icon: "SectionPermissions"
        title: "PERMISSIONS"

        ColumnLayout {
            width: parent.width
            spacing: 10

            SettingsPermissionRow {
                objectName: "screenRecordingRow"
                label: "Screen Recording"
                glyph: "TabScreenshots"
                granted: view.viewModel.permissionRows.screenRecordingGranted
                advice: view.viewModel.permissionRows.screenRecordingAdvice
                canAsk: view.viewModel.permissionRows.canAskForScreenRecording
                onAskRequested: view.viewModel.permissionRows.askForScreenRecording()
            }

            SettingsPermissionRow {
                objectName: "inputMonitoringRow"
                label: "Input Monitoring"
                glyph: "StatKeyboard"
                granted: view.viewModel.permissionRows.inputMonitoringGranted
                advice: view.viewModel.permissionRows.inputMonitoringAdvice
            }

            RowLayout {
                Layout.topMargin: 2
                spacing: 6

                WDLinkButton {
                    objectName: "refreshPermissionsButton"
                    glyph: "ArrowClockwise"
                    text: "Refresh Permissions"
                    tint: WD.info
                    onClicked: view.viewModel.refreshPermissions()
                }
            }
        }
    }

    WDSectionCard {
        objectName: "accountCard"
        icon: "SectionAccount"
        title: "ACCOUNT"

        ColumnLayout {
            width: parent.width
            spacing: 10

            ColumnLayout {
                objectName: "accountHeader"
                visible: view.viewModel.showAccountHeader
                Layout.fillWidth: true
                Layout.bottomMargin: 2
                spacing: 3

                WDText {
                    objectName: "greetingLine"
                    visible: view.viewModel.hasUserName
                    Layout.fillWidth: true
                    text: view.viewModel.greetingLine
                    font.pixelSize: 13
                    color: WD.palette.textStrong
                    wrapMode: Text.WordWrap
                }

                WDText {
                    objectName: "companyLine"
                    visible: view.viewModel.hasCompanyName
                    Layout.fillWidth: true
                    text: view.viewModel.companyName
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: WD.palette.text
                    wrapMode: Text.WordWrap
                }
            }

            SettingsConfirmBox {
                objectName: "logoutConfirm"
                visible: view.viewModel.showLogoutConfirm
                question: "Logout from Zudevav EvozUvarevu?"
                confirmText: "Logout"
                onCancelled: view.viewModel.cancelLogout()
                onConfirmed: view.viewModel.confirmLogout()
            }

            RowLayout {
                visible: !view.viewModel.showLogoutConfirm
                spacing: 6

                WDChipButton {
                    objectName: "logoutButton"
                    glyph: "Logout"
                    busy: view.viewModel.isLoggingOut
                    text: view.viewModel.isLoggingOut ? "Logging out\u2026" : "Logout"
                    tint: WD.palette.textMuted
                    borderTint: WD.palette.border
                    enabled: view.viewModel.logoutEnabled
                    opacity: view.viewModel.logoutOpacity
                    onClicked: view.viewModel.requestLogout()
                }
            }

            WDText {
                objectName: "stopTrackingHint"
                visible: view.viewModel.isTracking
                Layout.fillWidth: true
                text: "Stop tracking before logging out."
                font.pixelSize: 11
                color: WD.palette.textMuted
                wrapMode: Text.WordWrap
            }
        }
    }

    WDSectionCard {
        objectName: "appearanceCard"
        icon: "TabSummary"
        title: "APPEARANCE"

        ColumnLayout {
            id: appearance
            width: parent.width
            spacing: 8

            WDText {
                text: "Color Palette"
                font.pixelSize: 13
                font.weight: Font.Medium
                color: WD.palette.textStrong
            }

            Grid {
                id: swatchGrid
                objectName: "swatchGrid"
                Layout.fillWidth: true
                columns: view.viewModel.swatchColumns(appearance.width)
                columnSpacing: 10
                rowSpacing: 10
                horizontalItemAlignment: Grid.AlignHCenter

                readonly property real cellWidth:
                    (appearance.width - (columns - 1) * columnSpacing) / Math.max(1, columns)

                Repeater {
                    model: WD.palettes

                    PaletteSwatchButton {
                        required property var modelData
                        objectName: "swatch-" + modelData.id
                        palette: modelData
                        width: swatchGrid.cellWidth
                        isSelected: view.viewModel.selectedPaletteId === modelData.id
                        onChosen: view.viewModel.selectPalette(modelData.id)
                    }
                }
            }
        }
    }

    WDSectionCard {
        objectName: "versionCard"
        icon: "SectionVersion"
        title: "VERSION"

        ColumnLayout {
            width: parent.width
            spacing: 8

            WDText {
                objectName: "versionText"
                text: view.viewModel.versionText
                font.pixelSize: 13
                color: WD.palette.textStrong
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                WDChipButton {
                    objectName: "checkUpdateButton"
                    glyph: "ArrowClockwise"
                    busy: view.viewModel.isCheckingUpdate
                    text: view.viewModel.isCheckingUpdate ? "Checking\u2026" : "Check update"
                    tint: WD.palette.brand500
                    enabled: view.viewModel.checkUpdateEnabled
                    opacity: view.viewModel.checkUpdateOpacity
                    onClicked: view.viewModel.checkForUpdate()
                }

                WDText {
                    objectName: "updateStatusMessage"
                    visible: view.viewModel.hasUpdateStatusMessage
                    Layout.fillWidth: true
                    text: view.viewModel.updateStatusMessage
                    font.pixelSize: 11
                    color: WD.palette.textMuted
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
}
