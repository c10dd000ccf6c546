import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zuvevivezid.Design
import Zuvevivezid.SignIn

// The whole sign-in screen: the credentials form, or the sub-screen of the current phase.
Item {
    id: loginView

    required property LoginViewModel viewModel
    property bool compact: WDEnvironment.wdCompact
    property bool showNoAccountInfo: false

    objectName: "loginView"

    // A sub-screen that replaces the one holding the focus (the company choice after the
    // credentials) hands it to its first control; one that places the focus itself keeps it.
    function landFocus() {
        if (subScreen.item)
            subScreenLanding.land(subScreen.item)
    }

    WDFocusLanding { id: subScreenLanding }

    Loader {
        id: subScreen
        anchors.fill: parent
        onLoaded: Qt.callLater(loginView.landFocus)
        sourceComponent: {
            switch (loginView.viewModel.phase) {
            case LoginViewModel.Otp: return otpScreen
            case LoginViewModel.CompanySelection: return companyScreen
            case LoginViewModel.ForgotPassword: return forgotScreen
            default: return formScreen
            }
        }
    }

    Component {
        id: otpScreen
        OTPVerificationView {
            email: loginView.viewModel.otpEmail
            errorMessage: loginView.viewModel.otpErrorMessage
            isVerifying: loginView.viewModel.otpVerifying
            onVerifyRequested: code => loginView.viewModel.performVerifyOtp(code)
            onResendRequested: loginView.viewModel.performResendOtp()
            onBackRequested: loginView.viewModel.backToForm()
        }
    }

    Component {
        id: companyScreen
        CompanySelectionView {
            companies: loginView.viewModel.companies
            userName: loginView.viewModel.companyUserName
            lastEndpoint: loginView.viewModel.lastCompanyEndpoint
            busy: loginView.viewModel.companyPickBusy
            onCompanyPicked: index => loginView.viewModel.performCompanySelect(index)
        }
    }

    Component {
        id: forgotScreen
        ForgotPasswordView {
            id: forgotView
            initialEmail: loginView.viewModel.forgotPasswordEmail
            viewModel: loginView.viewModel.createForgotPasswordViewModel(forgotView)
            onBackRequested: loginView.viewModel.backToForm()
        }
    }

    Component {
        id: formScreen

        Item {
            objectName: "loginForm"

            // Escape closes the no-account card from wherever the focus is on the screen.
            Keys.onEscapePressed: event => {
                event.accepted = loginView.showNoAccountInfo
                loginView.showNoAccountInfo = false
            }

            SignInCardScroll {
                id: formScroll
                anchors.fill: parent
                contentHeight: card.height + 2 * cardMargin
                readonly property real cardMargin: loginView.compact ? 10 : 16
                // Login and the links around it are what must stay in sight.
                fullBannerHeight: loginView.compact ? 150 : 195
                formHeight: 2 * cardMargin + fields.implicitHeight + 2 * fields.padding

                Rectangle {
                    id: card
                    objectName: "loginCard"
                    // As wide as in the main window at its usual size, and centred, however wide
                    // a tiling desktop makes the window: wider, the banner would show only the
                    // top of its art, and the fields would run across the screen.
                    x: Math.max(parent.parent.cardMargin, (loginView.width - width) / 2)
                    y: parent.parent.cardMargin
                    width: Math.min(460, loginView.width) - 2 * parent.parent.cardMargin
                    height: column.implicitHeight
                    radius: 18
                    color: WD.palette.surfaceSoft
                    clip: true

                    ColumnLayout {
                        id: column
                        width: parent.width
                        spacing: 0

                        WDHeroBannerCrop {
                            objectName: "heroBanner"
                            visible: formScroll.bannerHeight > 0
                            Layout.fillWidth: true
                            Layout.preferredHeight: formScroll.bannerHeight
                            imageName: WD.palette.loginBanner.imageName
                            imageAspect: WD.palette.loginBanner.aspect
                            window: WD.palette.loginBanner.window
                            charCenterX: WD.palette.loginBanner.charCenterX
                            topBias: WD.palette.loginBanner.topBias
                            clip: true
                        }

                        ColumnLayout {
                            id: fields
                            readonly property real padding: loginView.compact ? 14 : 20
                            Layout.fillWidth: true
                            Layout.margins: padding
                            spacing: 12

                            RowLayout {
                                spacing: 7
                                Image {
                                    source: WD.assetUrl("DezorivIdedIderi")
                                    fillMode: Image.PreserveAspectFit
                                    Layout.preferredHeight: loginView.compact ? 17 : 20
                                    Layout.preferredWidth: height * (implicitHeight > 0 ? implicitWidth / implicitHeight : 1)
                                }
                                WDText {
                                    text: "DeroRuvedid"
                                    color: WD.palette.brand500
                                    font.bold: true
                                    font.pixelSize: loginView.compact ? 19 : 22
                                }
                            }

                            WDText {
                                Layout.fillWidth: true
                                wrapMode: Text.WordWrap
                                text: qsTr("Manage your team's working hours easily, accurately, and fully integrated.")
                            }

                            InputRow {
                                Layout.fillWidth: true
                                TextField {
                                    id: emailField
                                    objectName: "emailField"
                                    Accessible.name: qsTr("Email")
                                    // Typing goes to the e-mail at once.
                                    Component.onCompleted: forceActiveFocus()
                                    Layout.fillWidth: true
                                    placeholderText: qsTr("Email")
                                    placeholderTextColor: WD.palette.textMuted
                                    text: loginView.viewModel.email
                                    background: null
                                    color: WD.palette.textStrong
                                    font.pixelSize: 13
                                    onTextEdited: loginView.viewModel.email = text
                                    onAccepted: loginView.viewModel.performLogin()
                                }
                                WDGlyph {
                                    implicitWidth: 16
                                    implicitHeight: 16
                                    visible: valid
                                    name: "WDIconMail"
                                    color: WD.palette.brand500
                                }
                            }

                            InputRow {
                                Layout.fillWidth: true
                                TextField {
                                    id: passwordField
                                    objectName: "passwordField"
                                    Accessible.name: qsTr("Password")
                                    Layout.fillWidth: true
                                    placeholderText: qsTr("Password")
                                    placeholderTextColor: WD.palette.textMuted
                                    text: loginView.viewModel.password
                                    echoMode: loginView.viewModel.showPassword ? TextInput.Normal : TextInput.Password
                                    background: null
                                    color: WD.palette.textStrong
                                    font.pixelSize: 13
                                    onTextEdited: loginView.viewModel.password = text
                                    onAccepted: loginView.viewModel.performLogin()
                                }
                                AbstractButton {
                                    id: eye
                                    objectName: "passwordEye"
                                    Accessible.name: ToolTip.text
                                    // A click keeps the typing in the password.
                                    focusPolicy: Qt.TabFocus
                                    readonly property string glyphName: loginView.viewModel.showPassword ? "WDIconEyeOff" : "WDIconEye"
                                    implicitWidth: eyeGlyph.valid ? 17 : eyeText.implicitWidth
                                    implicitHeight: 17
                                    hoverEnabled: true
                                    ToolTip.visible: hovered
                                    ToolTip.text: loginView.viewModel.showPassword ? qsTr("Hide password") : qsTr("Show password")
                                    onClicked: loginView.viewModel.showPassword = !loginView.viewModel.showPassword
                                    contentItem: Item {
                                        WDGlyph {
                                            id: eyeGlyph
                                            anchors.fill: parent
                                            name: eye.glyphName
                                            color: eye.hovered ? WD.palette.brand700 : WD.palette.brand500
                                        }
                                        // Without the eye artwork the control still says what it does.
                                        WDText {
                                            id: eyeText
                                            anchors.centerIn: parent
                                            visible: !eyeGlyph.valid
                                            font.pixelSize: 11
                                            color: eye.hovered ? WD.palette.brand700 : WD.palette.brand500
                                            text: loginView.viewModel.showPassword ? qsTr("Hide") : qsTr("Show")
                                        }
                                    }
                                }
                            }

                            RowLayout {
                                Layout.fillWidth: true
                                Item { Layout.fillWidth: true }
                                WDLinkButton {
                                    objectName: "forgotPasswordLink"
                                    text: qsTr("Forgot password?")
                                    onClicked: loginView.viewModel.showForgotPassword()
                                }
                            }

                            Rectangle {
                                objectName: "messageRow"
                                Layout.fillWidth: true
                                visible: loginView.viewModel.shownMessage !== ""
                                implicitHeight: messageText.implicitHeight + 14
                                radius: 8
                                color: Qt.rgba(WD.palette.danger.r, WD.palette.danger.g, WD.palette.danger.b, 0.12)
                                WDGlyph {
                                    objectName: "messageSymbol"
                                    x: 10
                                    y: 7 + (Math.min(messageText.implicitHeight, 16) - height) / 2
                                    width: 14
                                    height: 14
                                    name: "ExclamationCircle"
                                    color: WD.palette.danger
                                }
                                WDText {
                                    id: messageText
                                    objectName: "messageText"
                                    Accessible.role: Accessible.AlertMessage
                                    x: 30
                                    y: 7
                                    width: parent.width - 40
                                    wrapMode: Text.WordWrap
                                    color: WD.palette.danger
                                    font.pixelSize: 12
                                    font.weight: Font.Medium
                                    text: loginView.viewModel.shownMessage
                                }
                            }

                            WDGradientButton {
                                objectName: "loginButton"
                                Layout.fillWidth: true
                                Layout.topMargin: 2
                                buttonHeight: 44
                                enabled: loginView.viewModel.isFormComplete
                                opacity: enabled ? 1 : 0.55
                                text: loginView.viewModel.isLoading ? "" : qsTr("Login")
                                onClicked: loginView.viewModel.performLogin()
                                BusyIndicator {
                                    anchors.centerIn: parent
                                    width: 18
                                    height: 18
                                    visible: loginView.viewModel.isLoading
                                    running: visible
                                }
                            }

                            // One centred line where the two fit side by side, else stacked.
                            GridLayout {
                                id: noAccountLine
                                objectName: "noAccountLine"
                                Layout.alignment: Qt.AlignHCenter
                                Layout.bottomMargin: 4
                                columns: noAccountQuestion.implicitWidth + columnSpacing
                                         + noAccountLink.implicitWidth <= column.width
                                         - 2 * fields.padding ? 2 : 1
                                columnSpacing: 4
                                rowSpacing: 2
                                WDText {
                                    id: noAccountQuestion
                                    objectName: "noAccountQuestion"
                                    Layout.alignment: Qt.AlignHCenter
                                    text: qsTr("Don't have an account?")
                                    font.pixelSize: loginView.compact ? 11 : 12
                                }
                                WDLinkButton {
                                    id: noAccountLink
                                    Layout.alignment: Qt.AlignHCenter
                                    objectName: "noAccountLink"
                                    text: qsTr("Contact your administrator")
                                    onClicked: loginView.showNoAccountInfo = true
                                }
                            }
                        }
                    }
                }
            }

            Rectangle {
                objectName: "noAccountCard"
                visible: loginView.showNoAccountInfo
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: loginView.compact ? 10 : 16
                height: noAccountColumn.implicitHeight + 32
                radius: 16
                color: WD.palette.surface

                // The form behind it is out of reach while it is open, and out of a screen
                // reader's tree where it lies beneath.
                WDFocusTrap { active: loginView.showNoAccountInfo }
                WDAccessibleCover { active: loginView.showNoAccountInfo }

                ColumnLayout {
                    id: noAccountColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 10

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        WDIconCircle { assetName: "PersonBadgePlus"; diameter: 36; Layout.alignment: Qt.AlignTop }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            WDText {
                                text: qsTr("Don't have an account?")
                                font.pixelSize: 14
                                font.bold: true
                                color: WD.palette.textStrong
                            }
                            WDText {
                                Layout.fillWidth: true
                                wrapMode: Text.WordWrap
                                font.pixelSize: 12
                                text: qsTr("Zudevav EvozUvarevu accounts are created by your company's owner or HR on Wendoka. If you don't have an account yet, please contact your HR or company administrator to get one.")
                            }
                        }
                        WDLinkButton {
                            objectName: "noAccountCloseControl"
                            // Told apart from the card's own Close button below.
                            Accessible.name: qsTr("Close \u201cDon't have an account?\u201d")
                            glyph: "XMark"
                            glyphSize: 11
                            tint: WD.palette.textMuted
                            Layout.alignment: Qt.AlignTop
                            onClicked: loginView.showNoAccountInfo = false
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Rectangle { Layout.fillWidth: true; height: 1; color: WD.palette.border }
                        WDText { text: qsTr("or"); font.pixelSize: 11; font.weight: Font.DemiBold; color: WD.palette.brand500 }
                        Rectangle { Layout.fillWidth: true; height: 1; color: WD.palette.border }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        Item { implicitWidth: 36 }
                        WDText {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            font.pixelSize: 12
                            text: qsTr("If you are the company owner or HR, you can register your company at %1.").arg(WD.productSiteDomain)
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        Item { Layout.fillWidth: true }
                        WDChipButton {
                            objectName: "noAccountClose"
                            text: qsTr("Close")
                            tint: WD.palette.text
                            borderTint: WD.palette.border
                            filled: false
                            onClicked: loginView.showNoAccountInfo = false
                        }
                        WDChipButton {
                            objectName: "visitSite"
                            glyph: "ArrowUpRightSquare"
                            text: qsTr("Visit") + " " + WD.productSiteDomain
                            filled: true
                            onClicked: WD.openProductSite()
                        }
                    }
                }
            }
        }
    }

    // One input row of the form: content and trailing view on the surface, outlined.
    component InputRow: Rectangle {
        default property alias content: row.data
        implicitHeight: 34
        radius: 10
        color: WD.palette.surface
        border.width: 1
        border.color: Qt.rgba(WD.palette.brand400.r, WD.palette.brand400.g, WD.palette.brand400.b, 0.55)
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 8
        }
    }
}
